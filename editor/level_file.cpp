#include "editor/level_file.h"

#include <algorithm>
#include <filesystem>
#include <vector>

#include "platform/console.h"
#include "platform/files.h"
#include "platform/real_files.h"

namespace editor {
namespace {

namespace fs = std::filesystem;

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
    try {
      level.tail = platform::InputRest(file, kTailLimit + 1);
      if (level.tail.size() > kTailLimit) {
        level.tail.clear();
        level.tail_unkept =
            "more than 1 MB follows the field in " + shown + ", more than the editor keeps";
        level.problem = shown + ": more than 1 MB follows the field, more than the editor "
                                "keeps; s will not save over it";
      }
    } catch (const platform::RunErrorRaised&) {
      // A save would write the field and no more, losing what could not be read.
      level.tail.clear();
      level.tail_unkept = "what follows the field in " + shown + " could not be read";
      level.problem = shown + ": what follows the field could not be read; s will not save "
                              "over it";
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
  // The true lets the write replace an existing file; WriteRecovery passes false where it must
  // not.
  const platform::FileCheck result = platform::WriteFileAtomically(path, text, true, shown);
  error = result.message;
  return result.Ok();
}

std::string RecoveryName(const std::string& path, int n) {
  return n <= 1 ? path + ".recovered" : path + ".recovered-" + std::to_string(n);
}

std::string ShownRecovery(const std::string& path, const std::string& shown,
                          const std::string& file) {
  if (file.compare(0, path.size(), path) == 0) return shown + file.substr(path.size());
  return file;
}

namespace {

// The places that recovery files of `path` may be in: beside it, then in the state folder.
std::vector<std::string> RecoveryBases(const std::string& path) {
  std::vector<std::string> bases{path};
  std::string ignored;
  const std::string state = platform::StateFolder(false, ignored);
  if (!state.empty()) bases.push_back(state + "/" + platform::StateFileName(path));
  return bases;
}

// The number of the recovery file `entry` of `name` (both without folder): 1 for
// "NAME.recovered", N for "NAME.recovered-N" (N from 2, no leading zero); 0 for none.
int RecoveryNumber(const std::string& entry, const std::string& name) {
  const std::string stem = name + ".recovered";
  if (entry.compare(0, stem.size(), stem) != 0) return 0;
  if (entry.size() == stem.size()) return 1;
  if (entry[stem.size()] != '-' || entry.size() == stem.size() + 1 ||
      entry.size() > stem.size() + 10 || entry[stem.size() + 1] == '0')
    return 0;
  int n = 0;
  for (size_t i = stem.size() + 1; i < entry.size(); ++i) {
    if (entry[i] < '0' || entry[i] > '9') return 0;
    n = n * 10 + (entry[i] - '0');
  }
  return n >= 2 ? n : 0;
}

struct FoundRecovery {
  std::string path;
  int number = 0;
  int place = 0;  // 0 beside the level, 1 in the state folder
};

// Every recovery file name of `path` that something has, in either place.
std::vector<FoundRecovery> RecoveryEntries(const std::string& path) {
  std::vector<FoundRecovery> found;
  const std::vector<std::string> bases = RecoveryBases(path);
  for (size_t place = 0; place < bases.size(); ++place) {
    const fs::path base(bases[place]);
    const std::string name = base.filename().string();
    const fs::path folder = base.has_parent_path() ? base.parent_path() : fs::path(".");
    std::error_code failure;
    for (fs::directory_iterator it(folder, failure), end; !failure && it != end;
         it.increment(failure)) {
      const int n = RecoveryNumber(it->path().filename().string(), name);
      if (n > 0) found.push_back({RecoveryName(bases[place], n), n, static_cast<int>(place)});
    }
  }
  // In the order of the names, whatever order the folder lists them in.
  std::sort(found.begin(), found.end(), [](const FoundRecovery& a, const FoundRecovery& b) {
    return a.place != b.place ? a.place < b.place : a.number < b.number;
  });
  return found;
}

}  // namespace

std::vector<std::string> FindRecoveries(const std::string& path, const std::string& shown,
                                        std::vector<std::string>* notes) {
  struct Offer {
    FoundRecovery file;
    int64_t time;
  };
  std::vector<Offer> offers;
  for (const FoundRecovery& file : RecoveryEntries(path)) {
    const platform::FileCheck own =
        platform::CheckOwnFile(file.path, ShownRecovery(path, shown, file.path));
    if (!own.Ok()) {
      if (notes != nullptr && own.trouble != platform::FileTrouble::kNotFound)
        notes->push_back(own.message);
      continue;
    }
    const int64_t time = platform::OwnFileTime(file.path);
    if (time >= 0) offers.push_back({file, time});
  }
  std::sort(offers.begin(), offers.end(), [](const Offer& a, const Offer& b) {
    if (a.time != b.time) return a.time > b.time;
    if (a.file.number != b.file.number) return a.file.number > b.file.number;
    return a.file.place < b.file.place;
  });
  std::vector<std::string> names;
  for (const Offer& offer : offers) names.push_back(offer.file.path);
  return names;
}

std::string FindRecovery(const std::string& path) {
  const std::vector<std::string> found = FindRecoveries(path, path);
  return found.empty() ? std::string() : found.front();
}

std::string WriteRecovery(const std::string& path, const std::string& shown,
                          const std::string& text, const std::string& reuse, std::string& error,
                          std::vector<std::string>* notes) {
  const auto named = [&](const std::string& name) { return ShownRecovery(path, shown, name); };
  if (!reuse.empty()) {
    const platform::FileCheck result = platform::WriteOwnFile(reuse, text, true, named(reuse));
    if (result.Ok()) return reuse;
    // Not this user's plain file any more: the changes go to a free name instead.
    if (notes != nullptr) notes->push_back(result.message);
  }
  // The first free name: the user's own earlier recoveries are passed over silently,
  // anything else under a name of ours is worth a line.
  const auto write_at = [&](const std::string& base, std::string& failure) {
    for (int n = 1; n < 1000000; ++n) {
      const std::string name = RecoveryName(base, n);
      const platform::FileCheck taken = platform::CheckOwnFile(name, named(name));
      if (taken.trouble != platform::FileTrouble::kNotFound) {
        if (!taken.Ok() && notes != nullptr) notes->push_back(taken.message);
        continue;
      }
      const platform::FileCheck result = platform::WriteOwnFile(name, text, false, named(name));
      if (result.Ok()) return name;
      // Taken meanwhile: the next name. Anything else would fail for every name here.
      if (result.trouble == platform::FileTrouble::kExists) continue;
      failure = result.message;
      break;
    }
    return std::string();
  };
  // Beside the level where its folder takes files; else, or when nothing could be written
  // there, in the state folder.
  std::string beside_error;
  if (platform::FolderTakesFiles(path)) {
    const std::string written = write_at(path, beside_error);
    if (!written.empty()) return written;
  }
  const std::string state = platform::StateFolder(true, error);
  if (!state.empty()) {
    const std::string written = write_at(state + "/" + platform::StateFileName(path), error);
    if (!written.empty()) return written;
  }
  if (!beside_error.empty()) error = beside_error + "; " + error;
  return std::string();
}

}  // namespace editor
