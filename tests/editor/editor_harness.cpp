#include "tests/editor/editor_harness.h"

#include <stdlib.h>

#include <fstream>
#include <iterator>
#include <stdexcept>

#include "core/core.h"
#include "editor/editor.h"
#include "game/game.h"
#include "host/session_host.h"
#include "imaging/imaging.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/keyboard.h"
#include "platform/machine.h"
#include "platform/video.h"
#include "svga/svga.h"

namespace editor_test {

namespace fs = std::filesystem;

Folder::Folder() {
  std::string pattern = (fs::temp_directory_path() / "kardo-editor-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
  const fs::path assets = fs::path(KARDO_SOURCE_DIR) / "assets";
  for (const char* name :
       {"scorebar.bmp", "titbalk.bmp", "underbar.bmp", "bALL.bmp", "block.bmp", "lv1.txt"}) {
    fs::copy_file(assets / name, path_ / name);
  }
  previous_ = fs::current_path();
  fs::current_path(path_);
}

Folder::~Folder() {
  std::error_code ignored;
  fs::current_path(previous_, ignored);
  fs::remove_all(path_, ignored);
}

std::string Folder::Write(const std::string& name, const std::string& text) const {
  std::ofstream out(path_ / name, std::ios::binary | std::ios::trunc);
  out << text;
  return Path(name);
}

std::string Folder::Read(const std::string& name) const {
  std::ifstream in(path_ / name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

EditorRun RunEditor(const std::string& path, const std::string& script, uint32_t ticks) {
  host::SessionOptions options;
  std::string error;
  if (!host::ParseScript(script, options.script, error)) throw std::runtime_error(error);
  options.tick_limit = ticks;
  host::HeadlessHost host(std::move(options));
  platform::SetHost(&host);
  platform::ResetMachine(platform::SvgaProfile());
  svga::ResetGraphics();
  imaging::ResetReaders();
  game::ResetGame();
  editor::ResetEditor();
  EditorRun run;
  try {
    editor::EditorStart(path, fs::path(path).filename().string());
  } catch (const platform::ProgramEnd&) {
    run.ended = true;
  }
  run.polls = platform::PollCount();
  run.text_mode = platform::Display().text_mode;
  platform::SetHost(nullptr);
  return run;
}

std::vector<int16_t> AllNumbers(const std::string& path) {
  std::vector<int16_t> numbers;
  const int16_t file = platform::FreeFile();
  platform::OpenForInput(path, file);
  try {
    for (;;) numbers.push_back(platform::InputInteger(file));
  } catch (const platform::RunErrorRaised& raised) {
    if (raised.error != platform::RunError::kInputPastEnd) throw;
  }
  platform::CloseFile(file);
  return numbers;
}

std::vector<uint8_t> GameField(const std::string& path) {
  platform::SetHost(nullptr);
  platform::ResetMachine(platform::SvgaProfile());
  svga::ResetGraphics();
  imaging::ResetReaders();
  game::ResetGame();
  editor::ResetEditor();
  core::SetTransparentColor(0);
  int16_t depth = 8;
  svga::SetMode320x200(depth);
  core::ClearScreen(0);
  game::LoadArtwork();
  platform::MapFileName("lv1.txt", path);
  game::LoadLevel();
  platform::MapFileName("lv1.txt", "");
  core::ClearScreen(0);
  game::DrawField();
  std::vector<uint8_t> pixels;
  for (int16_t y = 0; y < 150; ++y)
    for (int16_t x = 0; x < 312; ++x) pixels.push_back(static_cast<uint8_t>(core::GetPixel(x, y)));
  return pixels;
}

std::string LevelLines(const std::vector<int16_t>& cells) {
  std::string text;
  for (size_t i = 0; i < cells.size(); ++i) {
    text += std::to_string(cells[i]);
    text += (i + 1) % 13 == 0 ? "\n" : ",";
  }
  return text;
}

}  // namespace editor_test
