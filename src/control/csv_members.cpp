// The CSV members: the writer and the reader work on the list model.
// OpenCSV reads on another thread; its rows reach the list on TimerOpen's
// ticks, in slices short enough to keep the host's thread answering.
#include <array>
#include <chrono>

#include "control/control.h"
#include "csv/csv.h"

namespace gm {
namespace {
constexpr std::int32_t kOpenTickMs = 15;
// What one tick appends at most, so input and repaints keep flowing.
constexpr auto kOpenSlice = std::chrono::milliseconds(8);
// OpenCSV itself waits this long at most for the first rows, so the first
// repaint has a page to show.
constexpr auto kOpenFirstPage = std::chrono::milliseconds(200);

}  // namespace

Bool16 Control::SaveCSV(std::u16string_view FN, Bool16 IsUnicode, Bool16 IsBOM) {
  return csv::SaveCSV(model_, FN, IsUnicode, IsBOM);
}

Bool16 Control::LoadCSV(std::u16string_view FN, std::int32_t Buff_Size, Bool16 IsUnicode) {
  return csv::LoadCSV(model_, FN, Buff_Size, IsUnicode);
}

Bool16 Control::OpenCSV(std::u16string_view FN, Bool16 IsUnicode) {
  Settle();  // a file still being read ends as LoadCSV would have left it
  std::unique_ptr<csv::OpenedFile> f = csv::OpenedFile::Open(model_, FN, IsUnicode);
  if (!f) return model::kFalse;
  // While the reading thread starts: the measuring font is made ready (a
  // first measure opens the face), as the first rows will need it.
  cell_widths_.Refresh();
  MeasureFont();
  if (f->Bytes() < csv::OpenAtOnceBytes()) f->Pump(std::chrono::nanoseconds(-1));
  // The first page, if it comes soon: until a screenful of rows is in or the time is up.
  const auto until = std::chrono::steady_clock::now() + kOpenFirstPage;
  const std::int32_t page = model_.mRowHeight > 0 ? PicMain.Pixels().height / model_.mRowHeight + 2 : 64;
  // One step at a time: the rest is left to the timer once the page is in.
  while (!f->Pump(std::chrono::nanoseconds(0)) && model_.ItemCount() < page &&
         std::chrono::steady_clock::now() < until) {
  }
  if (f->Done()) {
    open_complete_ = f->Ok();
    Repaint();
    RaiseRowsCounted(true);
    return model::ToBool16(f->Ok());
  }
  open_complete_ = f->Counted() && f->Ok();
  count_told_ = f->Counted();
  opened_ = std::move(f);
  if (!TimerOpen) {
    TimerOpen = host_.Clock().CreateTimer();
    TimerOpen->SetEnabled(false);
    TimerOpen->OnTick = [this] {
      const std::shared_ptr<Control> keep_alive = weak_from_this().lock();
      OpenTick();
    };
  }
  TimerOpen->SetInterval(kOpenTickMs);
  TimerOpen->SetEnabled(true);
  Repaint();
  if (opened_) opened_->FirstPageShown();
  RaiseRowsCounted(count_told_);
  return model::kTrue;
}

void Control::OpenTick() {
  if (!opened_ || settling_) return;
  opened_->FirstPageShown();
  const std::int32_t before = model_.ItemCount();
  const bool was_counted = opened_->Counted();
  bool done;
  try {
    done = opened_->Pump(kOpenSlice);
  } catch (const std::exception&) {
    done = true;
  }
  const bool counted = done || opened_->Counted();
  if (counted) open_complete_ = opened_->Ok();
  if (done) {
    opened_.reset();
    TimerOpen->SetEnabled(false);
  }
  // A tick that brought no rows leaves the picture as it is and tells
  // nothing (while the widths are measured, the list does not change).
  const bool news = done || counted != was_counted || model_.ItemCount() != before;
  if (news) Repaint();
  // A host that called a member during the repaint has had the last word (Done) already;
  // once every row is in, the measuring of their widths goes on without events.
  if (news && (done || opened_) && !count_told_) {
    count_told_ = counted;
    RaiseRowsCounted(counted);
  }
  TellFileChanged();
}

void Control::Settle() {
  if (!opened_ || settling_) return;
  settling_ = true;
  try {
    opened_->Pump(std::chrono::nanoseconds(-1));
  } catch (const std::exception&) {
  }
  open_complete_ = opened_->Done() && opened_->Ok();
  opened_.reset();
  if (TimerOpen) TimerOpen->SetEnabled(false);
  // What the repaints worked out while counting (scroll bars, page size)
  // is worked out again for the whole list, as one repaint after LoadCSV.
  Repaint();
  settling_ = false;
  if (!count_told_) RaiseRowsCounted(true);
  count_told_ = true;
  TellFileChanged();
}

void Control::TellFileChanged() {
  if (csv::TakeFileChanged(model_)) Raise(EventId::kFileChanged, std::array{Variant::I4(model_.ItemCount())});
}

void Control::RaiseRowsCounted(bool done) {
  Raise(EventId::kRowsCounted, std::array{Variant::I4(model_.ItemCount()), Variant::Boolean(done)});
}

}  // namespace gm
