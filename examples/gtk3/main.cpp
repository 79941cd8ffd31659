// A GTK 3 window with a header bar, a Save button and the list of a CSV file:
//   gm-gtk3-example FILE.csv [--size WxH] [--password COL] [--log-events]
#include <gridmantle/gtk3.h>
#include <gtk/gtk.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

namespace {

// State shared by main and the Save handler. It lives on main's stack, which outlasts gtk_main, so
// the raw pointer handed to the signal stays valid for as long as the button can be clicked.
struct App {
  std::string file;
  // Set once from the file's first two bytes and used for both loading and saving.
  bool unicode = false;
  bool log_events = false;
  GtkHeaderBar* bar = nullptr;
  gm::Gridmantle* list = nullptr;
};

// One line per event, as `gridmantle view --log-events` prints it.
void LogEvent(gm::EventId id, std::span<const gm::Variant> args) {
  std::string line = std::string("event ") + gm::EventName(id);
  for (const gm::Variant& v : args) {
    char buf[32];
    // Only the two floating types read v.d. The longest integer takes 20 characters, so with the
    // space and the terminator it fits the 32 bytes.
    if (v.type == gm::Variant::Type::kR4 || v.type == gm::Variant::Type::kR8) std::snprintf(buf, sizeof buf, " %g", v.d);
    else std::snprintf(buf, sizeof buf, " %lld", static_cast<long long>(v.i));
    line += buf;
  }
  std::printf("%s\n", line.c_str());
  // Piped output is block-buffered, so without the flush a reader would get the events late.
  std::fflush(stdout);
}

// Returns the exit status, so main can report and leave in one statement. Bad arguments give 2,
// later failures 1.
int Usage(const char* why) {
  std::fprintf(stderr, "gm-gtk3-example: %s\nusage: gm-gtk3-example FILE.csv [--size WxH] [--password COL] [--log-events]\n", why);
  return 2;
}

// Writes over the file that was loaded; data is the App given to g_signal_connect.
void Save(GtkButton*, gpointer data) {
  auto* app = static_cast<App*>(data);
  const bool ok = app->list->SaveCSV(gm::FromUtf8(app->file), gm::ToBool16(app->unicode), gm::ToBool16(app->unicode)) == gm::kTrue;
  gtk_header_bar_set_subtitle(app->bar, ok ? "saved" : "could not save");
}

}  // namespace

int main(int argc, char** argv) {
  App app;
  int width = 640, height = 400, password = -1;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--size" && i + 1 < argc) {
      // Both numbers must parse: "640x" yields one and is refused, "0x400" yields two but fails
      // the range test.
      if (std::sscanf(argv[++i], "%dx%d", &width, &height) != 2 || width < 1 || height < 1) return Usage("--size takes WxH");
    } else if (a == "--password" && i + 1 < argc) {
      password = std::atoi(argv[++i]);
    } else if (a == "--log-events") {
      app.log_events = true;
    } else if (a.size() > 1 && a[0] == '-') {
      // An option missing its value, such as a final "--size", also ends here. A lone "-" is taken
      // as a file name.
      return Usage(("unknown option " + a).c_str());
    } else if (app.file.empty()) {
      app.file = a;
    } else {
      return Usage("one file only");
    }
  }
  if (app.file.empty()) return Usage("no file given");
  std::ifstream probe(app.file, std::ios::binary);
  if (!probe) return Usage(("cannot read " + app.file).c_str());
  char bom[2] = {};
  probe.read(bom, 2);
  // The casts matter where char is signed, as 0xFF would then compare as -1. A file under two
  // bytes leaves zeros in bom and counts as not Unicode.
  app.unicode = static_cast<unsigned char>(bom[0]) == 0xFF && static_cast<unsigned char>(bom[1]) == 0xFE;
  if (!gtk_init_check(&argc, &argv)) return std::fprintf(stderr, "gm-gtk3-example: cannot open a window (no display)\n"), 1;

  gm::gtk3::ListOptions options;
  options.width = width;
  options.height = height;
  GtkWidget* widget = gm::gtk3::List::New(options);
  gm::gtk3::List* list = gm::gtk3::List::Of(widget);
  app.list = &list->Control();
  // Hooked up before the load, so events raised while filling are logged too.
  if (app.log_events) list->OnControlEvent = LogEvent;
  if (app.list->LoadCSV(gm::FromUtf8(app.file), 32768, gm::ToBool16(app.unicode)) != gm::kTrue)
    return std::fprintf(stderr, "gm-gtk3-example: %s is not a list file\n", app.file.c_str()), 1;
  if (password >= 0) app.list->SetColumnPassword(password, gm::kTrue);
  app.list->KeyboardSelection(gm::kTrue);  // the arrows move a focus row, as in a toolkit's list
  app.list->SetDefWidthAllCol(gm::kTrue);  // sized to the texts, after filling

  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  app.bar = GTK_HEADER_BAR(gtk_header_bar_new());
  // Without a slash, npos + 1 wraps to 0 and the whole name is kept; "data/a.csv" starts at 5 and
  // gives "a.csv".
  const std::string base = app.file.substr(app.file.find_last_of('/') + 1);
  gtk_header_bar_set_title(app.bar, base.c_str());
  gtk_header_bar_set_subtitle(app.bar, (std::to_string(app.list->ItemCount()) + " rows").c_str());
  gtk_header_bar_set_show_close_button(app.bar, TRUE);
  GtkWidget* save = gtk_button_new_with_label("Save");
  g_signal_connect(save, "clicked", G_CALLBACK(Save), &app);
  gtk_header_bar_pack_end(app.bar, save);
  // GTK wants a custom title bar set before the window is realized, hence before show_all.
  gtk_window_set_titlebar(GTK_WINDOW(window), GTK_WIDGET(app.bar));
  gtk_window_set_title(GTK_WINDOW(window), base.c_str());
  gtk_container_add(GTK_CONTAINER(window), widget);
  // Closing the window ends gtk_main; without this the process would keep running.
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  gtk_widget_show_all(window);
  gtk_widget_grab_focus(widget);
  gtk_main();
  return 0;
}
