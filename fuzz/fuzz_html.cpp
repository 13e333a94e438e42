// The HTML viewer's page: any bytes as a page file, read, laid out, drawn, pointed at and read
// aloud. A page that is refused must be refused with HtmlError. The cairo calls come with the
// document's header, whose drawing takes a cairo context.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "ui/gtk/html/html_document.h"

namespace {

// One page file per process, replaced for every input and removed at exit.
struct PageFile {
  std::filesystem::path path =
      std::filesystem::temp_directory_path() / ("fuzz_html_" + std::to_string(std::random_device()()) + ".htm");
  ~PageFile() {
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const PageFile page_file;
  {
    std::ofstream out(page_file.path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  try {
    quillset::ui::gtk::HtmlDocument page(page_file.path);
    page.Layout(320, 200);
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 320, 200);
    cairo_t* cr = cairo_create(surface);
    page.Draw(cr, 0, 0, 320, 200);
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    page.MouseMove(10, 10);
    page.Click(10, 10);
    page.VisibleText();
  } catch (const quillset::ui::gtk::HtmlError&) {
  }
  return 0;
}
