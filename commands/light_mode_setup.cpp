#include "commands/light_mode_setup.h"

#include <utility>
#include <vector>

#include "platform/win_path.h"
#include "script/image_locator.h"

namespace quillset::commands {

LightModeSetup::LightModeSetup(platform::FileSystem& files, std::string engine, std::string script)
    : files_(files),
      engine_(std::move(engine)),
      script_(std::move(script)),
      library_(platform::ExtractFilePath(script_) + "zep.lib") {}

bool LightModeSetup::WriteAssembled(const std::string& target) {
  auto engine = files_.Open(engine_, platform::OpenMode::kRead);
  auto size = engine ? engine->Size() : std::nullopt;
  if (!size) return false;
  script::ImageSize image = script::LocateImageEnd(script::FileReader(*engine), *size);
  auto script = platform::ReadWholeFile(files_, script_);
  if (!image.size || !script || !engine->Seek(0)) return false;
  // The target starts as a copy of the engine, so that it carries the engine's permission to
  // run where the host keeps one; it is then rewritten in place.
  if (!files_.CopyFile(engine_, target, true)) return false;
  auto out = files_.Open(target, platform::OpenMode::kCreateTruncate);
  if (!out) return false;
  std::vector<char> buffer(1 << 16);
  for (uint64_t left = *image.size; left > 0;) {
    int64_t n = engine->Read(buffer.data(), left < buffer.size() ? static_cast<size_t>(left) : buffer.size());
    if (n <= 0 || !out->Write(buffer.data(), static_cast<size_t>(n))) return false;
    left -= static_cast<uint64_t>(n);
  }
  return out->Write(script->data(), script->size());
}

bool LightModeSetup::Assemble() {
  const std::string assembled = script_ + ".to";
  if (!WriteAssembled(assembled)) {
    files_.DeleteFile(assembled);
    return false;
  }
  if (!files_.MoveFile(script_, script_ + ".nox")) {
    files_.DeleteFile(assembled);
    return false;
  }
  if (!files_.MoveFile(assembled, script_)) {
    // The script goes back under its own name rather than staying aside.
    files_.MoveFile(script_ + ".nox", script_);
    files_.DeleteFile(assembled);
    return false;
  }
  // A zep.lib already beside the script (the engine's own, when the script lies beside the
  // engine) is used as it is and never removed afterwards.
  if (!files_.FileExists(library_)) {
    copied_library_ = files_.CopyFile(platform::ExtractFilePath(engine_) + "zep.lib", library_, false);
  }
  return true;
}

void LightModeSetup::TakeApart() {
  if (copied_library_) files_.DeleteFile(library_);
  files_.DeleteFile(script_);
  files_.MoveFile(script_ + ".nox", script_);
}

}  // namespace quillset::commands
