// gridmantle render FILE.csv -o OUT.png [options]: a CSV file (or a table of
// an SQLite database, --table) to a picture of the control showing it. The
// control is made, shaped by the options, filled from the file, sized, shown
// once, and its surface written as a PNG.
#include <cstdio>
#include <string>
#include <string_view>

#include "apps/gridmantle/commands.h"
#include "apps/gridmantle/listfile.h"
#include "gridmantle/clock.h"
#include "gridmantle/error.h"
#include "gridmantle/text.h"

namespace gm::app {

namespace {
void RenderUsage() {
  std::printf("usage: gridmantle render FILE.csv -o OUT.png [options]\n"
              "       gridmantle render FILE.sqlite --table NAME -o OUT.png [options]\n%s",
              ListOptionsHelp());
}
int Fail(const std::string& why) {
  std::fprintf(stderr, "gridmantle render: %s\n", why.c_str());
  return 1;
}
}  // namespace

int RunRender(int argc, char** argv) {
  ListOptions o;
  std::string out;
  for (int k = 0; k < argc; ++k) {
    const std::string_view a = argv[k];
    std::string why;
    if (a == "-o" || a == "--output") {
      if (k + 1 >= argc) return Fail("-o: the output file name is missing");
      out = argv[++k];
    } else if (a == "-h" || a == "--help") {
      RenderUsage();
      return 0;
    } else if (ParseListOption(argc, argv, &k, &o, &why)) {
      if (!why.empty()) return Fail(why);
    } else if (a.size() > 1 && a[0] == '-') {
      std::fprintf(stderr, "gridmantle render: unknown option %s (see gridmantle render --help)\n", argv[k]);
      return 2;
    } else if (o.file.empty()) {
      o.file = argv[k];
    } else {
      return Fail("one file only ('" + o.file + "' and '" + std::string(a) + "')");
    }
  }
  if (o.file.empty() || out.empty()) {
    std::fprintf(stderr, "gridmantle render: %s is missing (render --help)\n", o.file.empty() ? "FILE.csv" : "-o OUT.png");
    return 2;
  }
  if (o.fixed_metrics) UseFixedMetrics(true);

  VirtualClock clock;
  ProgramHost host(clock);
  LoadResult loaded;  // a table's source outlives the control
  try {
    std::shared_ptr<Gridmantle> ctl = Gridmantle::Create(host);
    std::string why;
    if (!LoadList(*ctl, o, &loaded, &why)) return Fail(why);
    if (loaded.counting) FinishOpen(*ctl, o.file, &loaded);  // the picture is of every row
    if (!loaded.complete) return Fail(loaded.incomplete);
    ctl->SetExtent(o.ScaledWidth(), o.ScaledHeight());  // the full repaint at this size
    if (!WriteSurfacePng(ctl->PicMain, out, &why)) return Fail(why);
    std::printf("%s: %d rows, %d columns, read as %s; %dx%d picture written to %s\n", o.file.c_str(),
                ctl->ItemCount(), ctl->ColumnCount(), loaded.mode.c_str(), o.ScaledWidth(), o.ScaledHeight(), out.c_str());
  } catch (const Error& e) {
    return Fail(std::string("the control failed: ") + e.what());
  }
  return 0;
}

}  // namespace gm::app
