/*
 * Assembles a setup in an output folder. It first checks that the project's package (.msi or
 * .msp), its support folder, the engine and the zep.lib beside the engine all exist. It then
 * writes the engine with the script appended as the setup program named after the project base,
 * and packs the support folder with 7z into base.res. Finally it copies in the package, zep.lib
 * and, when present, the renderer library. The package and support paths are resolved against the
 * project file's folder, and each failure is a BuildError naming the file and, for project
 * settings, the project line.
 */
#include "tools/build/setup_writer.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/renderer_library.h"
#include "platform/text_case.h"
#include "tools/build/build_error.h"

namespace quillset::build {
namespace fs = std::filesystem;
namespace {

// Wraps text in single quotes for the shell; each embedded quote becomes '\'' (close, escaped
// quote, reopen), so it's becomes 'it'\''s'.
std::string ShellQuote(const std::string& text) {
  std::string out = "'";
  for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// Lower-casing makes .MSI and .msi count alike.
std::string LowerExtension(const fs::path& path) {
  return platform::LowerCase(path.extension().string());
}

void Copy(const fs::path& from, const fs::path& to) {
  std::error_code error;
  // overwrite_existing replaces a file left by an earlier build instead of failing on it.
  fs::copy_file(from, to, fs::copy_options::overwrite_existing, error);
  if (error) throw BuildError(to.string(), 0, "cannot copy " + from.string() + ": " + error.message());
}

void WriteEngineWithScript(const fs::path& engine, const std::string& script, const fs::path& to) {
  std::ifstream in(engine, std::ios::binary);
  std::ofstream out(to, std::ios::binary | std::ios::trunc);
  if (!in || !out) throw BuildError(to.string(), 0, "cannot write the setup program");
  // The engine bytes go first and the script follows directly, so the script starts right after
  // the engine's last byte.
  out << in.rdbuf();
  out.write(script.data(), static_cast<std::streamsize>(script.size()));
  out.close();
  // close flushes the stream, so testing out afterwards also catches errors reported by that final
  // flush.
  if (!out) throw BuildError(to.string(), 0, "cannot write the setup program");
  // The execute bits for owner, group and others are added; permission bits already set are kept.
  fs::permissions(to, fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec,
                  fs::perm_options::add);
}

// 7z adds to an archive that exists, so a stale one goes first; "." packs the folder's content
// (hidden files included) without the folder itself, and an empty folder gives an empty archive.
void PackSupportFolder(const fs::path& support, const fs::path& archive) {
  // A missing archive is not an error here; remove just reports that nothing was removed.
  fs::remove(archive);
  // The archive path is made absolute because the command first changes into the support folder.
  // Input from /dev/null keeps 7z from waiting on a prompt, and -bso0 -bsp0 silence its normal
  // output and progress lines.
  std::string command = "cd " + ShellQuote(support.string()) + " && 7z a -t7z -y -bso0 -bsp0 " +
                        ShellQuote(fs::absolute(archive).string()) + " . </dev/null";
  // Any nonzero status, including a shell that cannot find 7z, becomes a BuildError.
  if (std::system(command.c_str()) != 0)
    throw BuildError(archive.string(), 0, "7z could not pack the support folder " + support.string());
}

}  // namespace

void WriteSetup(const Project& project, const std::string& script, const std::string& engine,
                const std::string& out_dir) {
  // The project file's folder is the base for both the package and the support paths.
  fs::path project_dir = fs::path(project.file).parent_path();
  fs::path package = project_dir / project.package;
  fs::path support = project_dir / project.support;
  std::string extension = LowerExtension(package);
  if (extension != ".msi" && extension != ".msp")
    throw BuildError(project.file, project.package_line, "the package must be a .msi or .msp file");
  if (!fs::is_regular_file(package))
    throw BuildError(project.file, project.package_line, "package not found: " + package.string());
  if (!fs::is_directory(support))
    throw BuildError(project.file, project.support_line,
                     "support folder not found: " + support.string());
  fs::path zep_lib = fs::path(engine).parent_path() / "zep.lib";
  if (!fs::is_regular_file(engine)) throw BuildError(engine, 0, "engine not found");
  if (!fs::is_regular_file(zep_lib))
    throw BuildError(zep_lib.string(), 0, "zep.lib not found beside the engine");

  fs::path out = out_dir;
  std::error_code error;
  fs::create_directories(out, error);
  if (error) throw BuildError(out_dir, 0, "cannot create the output folder: " + error.message());

  // The setup program takes the project base as its name, with no extension.
  WriteEngineWithScript(engine, script, out / project.base);
  PackSupportFolder(support, out / (project.base + ".res"));
  // The engine copies both kinds of package; one left from an earlier build must not travel.
  fs::remove(out / (project.base + (extension == ".msi" ? ".msp" : ".msi")));
  Copy(package, out / (project.base + extension));
  Copy(zep_lib, out / "zep.lib");
  // A setup ships everything it loads: the renderer its interactive runs draw the wizard with.
  fs::path renderer = fs::path(engine).parent_path() / platform::kRendererLibraryFile;
  // The renderer is optional: when it is not beside the engine, nothing is copied and no error is
  // raised.
  if (fs::is_regular_file(renderer)) Copy(renderer, out / platform::kRendererLibraryFile);
}

}  // namespace quillset::build
