#include "editor/level_file.h"

#include <filesystem>
#include <vector>

#include "platform/console.h"
#include "platform/files.h"
#include "platform/real_files.h"

namespace editor {
namespace {

namespace fs = std::filesystem;

constexpr int kRecoveryNames = 9;

}  // namespace

LevelFile ReadLevelFile(const std::string& path, const std::string& shown) {
  LevelFile level;
  // Nothing is opened before the check: a pipe would hold the editor up.
  const platform::FileCheck check = platform::CheckFileToRead(path, shown);
  if (check.trouble == platform::FileTrouble::kNotFound) return level;
  level.exists = true;
  if (!check.Ok()) {
    level.problem = check.message;
    return level;
  }
  const int16_t file = platform::FreeFile();
  try {
    platform::OpenForInput(path, file);
  } catch (const platform::RunErrorRaised&) {
    level.problem = "cannot read " + shown;
    return level;
  }
  const game::FieldRead read = game::ReadField(file, level.cells);
  level.count = read.count;
  if (read.failed && read.error == platform::RunError::kOverflow) {
    level.problem = shown + ": number " + std::to_string(level.count + 1) +
                    " is outside -32768..32767; the field stops before it";
  } else if (read.failed) {
    level.problem =
        shown + " holds " + std::to_string(level.count) + " numbers of 195; the rest is empty";
  } else {
    // One byte more than is kept shows a tail beyond the limit without holding it.
    level.tail = platform::InputRest(file, kTailLimit + 1);
    if (level.tail.size() > kTailLimit) {
      level.tail.clear();
      level.tail_too_large = true;
      level.problem = shown + ": more than 1 MB follows the field, more than the editor keeps; "
                              "s will not save over it";
    }
  }
  platform::CloseFile(file);
  return level;
}

std::string LevelText(const game::FieldCodes& cells, const std::string& tail) {
  std::string text;
  for (int16_t r = 0; r < game::kFieldRows; ++r) {
    for (int16_t c = 0; c < game::kFieldColumns; ++c) {
      text += std::to_string(cells[r][c]);
      if (c + 1 < game::kFieldColumns) text += ',';
    }
    if (r + 1 < game::kFieldRows) text += '\n';
  }
  // The last number must end before the tail starts, and a line break is the separator
  // that keeps the tail on lines of its own.
  if (tail.empty() || (tail[0] != '\n' && tail[0] != '\r')) text += '\n';
  return text + tail;
}

bool SaveLevelFile(const std::string& path, const std::string& text, const std::string& shown,
                   std::string& error) {
  const platform::FileCheck result = platform::WriteFileAtomically(path, text, true, shown);
  error = result.message;
  return result.Ok();
}

std::vector<std::string> RecoveryNames(const std::string& path) {
  std::vector<std::string> names{path + ".recovered"};
  for (int n = 2; n <= kRecoveryNames; ++n)
    names.push_back(path + ".recovered-" + std::to_string(n));
  return names;
}

std::string FindRecovery(const std::string& path) {
  std::string newest;
  fs::file_time_type newest_time{};
  for (const std::string& name : RecoveryNames(path)) {
    std::error_code failure;
    if (!fs::is_regular_file(name, failure)) continue;
    const fs::file_time_type time = fs::last_write_time(name, failure);
    if (failure) continue;
    if (newest.empty() || time >= newest_time) {
      newest = name;
      newest_time = time;
    }
  }
  return newest;
}

std::string WriteRecovery(const std::string& path, const std::string& shown,
                          const std::string& text, const std::string& reuse, std::string& error) {
  // A recovery file is named as the level is, with its own ending.
  const auto named = [&](const std::string& name) {
    return name.compare(0, path.size(), path) == 0 ? shown + name.substr(path.size()) : name;
  };
  if (!reuse.empty()) {
    const platform::FileCheck result =
        platform::WriteFileAtomically(reuse, text, true, named(reuse));
    if (result.Ok()) return reuse;
    error = result.message;
    return std::string();
  }
  for (const std::string& name : RecoveryNames(path)) {
    const platform::FileCheck result =
        platform::WriteFileAtomically(name, text, false, named(name));
    if (result.Ok()) return name;
    error = result.message;
    if (result.trouble != platform::FileTrouble::kExists &&
        result.trouble != platform::FileTrouble::kReadOnly &&
        result.trouble != platform::FileTrouble::kFolder &&
        result.trouble != platform::FileTrouble::kNotRegular)
      return std::string();
  }
  error = "all of " + shown + ".recovered to .recovered-" + std::to_string(kRecoveryNames) +
          " are taken";
  return std::string();
}

}  // namespace editor
