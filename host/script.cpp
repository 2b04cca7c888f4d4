#include "host/script.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <sstream>

#include "host/numbers.h"

namespace host {
namespace {

// The cast to unsigned char matters: tolower is undefined for a negative value, which a plain char
// above 0x7F can be.
std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// Splits at blanks and tabs; a word that starts with "#" ends the line.
std::vector<std::string> Words(const std::string& line) {
  std::vector<std::string> words;
  std::string word;
  // The loop runs one step past the end and takes a blank there, so the last word is stored by the
  // same branch as the others.
  for (size_t i = 0; i <= line.size(); ++i) {
    const char c = i < line.size() ? line[i] : ' ';
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
      if (!word.empty()) words.push_back(word);
      word.clear();
    } else if (c == '#' && word.empty()) {
      // Only a "#" that begins a word stops the line: "5 key a#b" keeps "a#b" as its third word,
      // while "5 key #" ends after two words, so that key has to be written as "hash" or 0x23.
      break;
    } else {
      word += c;
    }
  }
  if (!word.empty()) words.push_back(word);
  return words;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Reads the key argument of a "key" line into the bytes of the keyboard buffer.
bool ParseKey(const std::string& word, std::string& key) {
  if (word.size() == 1) {
    // A character stands for itself; control characters are written by name or code.
    if (static_cast<unsigned char>(word[0]) < 0x21) return false;
    key = word;
    return true;
  }
  if (const NamedKey* named = FindKeyByName(word)) {
    key = named->key;
    return true;
  }
  const std::string lower = Lower(word);
  if ((lower.size() == 4 || lower.size() == 6) && lower.compare(0, 2, "0x") == 0) {
    int value = 0;
    for (size_t i = 2; i < lower.size(); ++i) {
      const int digit = HexDigit(lower[i]);
      if (digit < 0) return false;
      value = value * 16 + digit;
    }
    if (lower.size() == 4) {
      // A single character; 0 alone would read as the start of a two-byte key.
      if (value == 0) return false;
      key.assign(1, static_cast<char>(value));
    } else {
      if (value > 0xff || value == 0) return false;
      key.assign(1, '\0');
      key += static_cast<char>(value);
    }
    return true;
  }
  return false;
}

// Reads the modifier prefixes ("shift+", "ctrl+", "alt+", any case and order) off the
// front of a key word; false for a word that has a "+" left over after them but is more
// than the one character "+".
bool ParseModifiers(std::string& word, InputEvent& event) {
  for (;;) {
    const size_t plus = word.find('+');
    if (plus == std::string::npos || plus == 0 || plus + 1 == word.size()) return true;
    const std::string prefix = Lower(word.substr(0, plus));
    if (prefix == "shift") {
      event.shift = true;
    } else if (prefix == "ctrl") {
      event.ctrl = true;
    } else if (prefix == "alt") {
      event.alt = true;
    } else {
      return false;
    }
    word.erase(0, plus + 1);
  }
}

// Reads the argument of a key or release line: modifiers, then the key.
bool ParseKeyWord(std::string word, InputEvent& event) {
  if (!ParseModifiers(word, event) || !ParseKey(word, event.key)) return false;
  // Ctrl with a letter: its control character, as the BIOS gives it.
  if (event.ctrl && event.key.size() == 1 && std::isalpha(static_cast<unsigned char>(event.key[0])))
    event.key.assign(
        1, static_cast<char>(std::tolower(static_cast<unsigned char>(event.key[0])) - 'a' + 1));
  return true;
}

std::string Hex(unsigned value, int digits) {
  // The longest text asked for is "0x" with four digits and the closing zero, seven bytes in all.
  char text[8];
  std::snprintf(text, sizeof text, "0x%0*X", digits, value);
  return text;
}

}  // namespace

const NamedKey* FindKeyByName(std::string_view name) {
  for (const NamedKey& named : kNamedKeys) {
    if (named.name.size() != name.size()) continue;
    bool same = true;
    for (size_t i = 0; i < name.size() && same; ++i)
      same = std::tolower(static_cast<unsigned char>(name[i])) == named.name[i];
    if (same) return &named;
  }
  return nullptr;
}

const NamedKey* FindKeyByBytes(std::string_view key) {
  for (const NamedKey& named : kNamedKeys)
    if (named.key == key) return &named;
  return nullptr;
}

bool operator==(const InputEvent& a, const InputEvent& b) {
  if (a.tick != b.tick || a.kind != b.kind) return false;
  switch (a.kind) {
    case InputEvent::Kind::kKey:
      return a.key == b.key && a.shift == b.shift && a.ctrl == b.ctrl && a.alt == b.alt &&
             a.release == b.release;
    case InputEvent::Kind::kMouse:
      return a.x == b.x && a.y == b.y && a.buttons == b.buttons;
    case InputEvent::Kind::kClose:
      return true;
  }
  return false;
}

LineResult ParseScriptLine(const std::string& line, InputEvent& event, std::string& error) {
  const std::vector<std::string> words = Words(line);
  if (words.empty()) return LineResult::kBlank;
  InputEvent parsed;
  long long number = 0;
  if (!ReadNumber(words[0], 0, UINT32_MAX, number)) {
    error = "the line does not start with a tick (a number from 0)";
    return LineResult::kError;
  }
  parsed.tick = static_cast<uint32_t>(number);
  if (words.size() < 2) {
    error = "the tick is not followed by key, release, mouse or close";
    return LineResult::kError;
  }
  const std::string what = Lower(words[1]);
  if (what == "key" || what == "release") {
    parsed.kind = InputEvent::Kind::kKey;
    parsed.release = what == "release";
    if (words.size() != 3) {
      error = what + " takes one character or key name";
      return LineResult::kError;
    }
    if (!ParseKeyWord(words[2], parsed)) {
      error = "unknown key \"" + words[2] + "\"";
      return LineResult::kError;
    }
  } else if (what == "mouse") {
    parsed.kind = InputEvent::Kind::kMouse;
    if (words.size() != 4 && words.size() != 5) {
      error = "mouse takes X Y and optionally the buttons";
      return LineResult::kError;
    }
    long long x = 0, y = 0, buttons = 0;
    if (!ReadNumber(words[2], INT16_MIN, INT16_MAX, x) ||
        !ReadNumber(words[3], INT16_MIN, INT16_MAX, y)) {
      error = "mouse X and Y must be whole numbers from -32768 to 32767";
      return LineResult::kError;
    }
    if (words.size() == 5 && !ReadNumber(words[4], 0, 7, buttons)) {
      error = "mouse buttons must be a number from 0 to 7";
      return LineResult::kError;
    }
    parsed.x = static_cast<int16_t>(x);
    parsed.y = static_cast<int16_t>(y);
    parsed.buttons = static_cast<uint16_t>(buttons);
  } else if (what == "close") {
    parsed.kind = InputEvent::Kind::kClose;
    if (words.size() != 2) {
      error = "close takes nothing more";
      return LineResult::kError;
    }
  } else {
    error = "unknown event \"" + words[1] + "\" (key, release, mouse or close)";
    return LineResult::kError;
  }
  event = parsed;
  return LineResult::kEvent;
}

bool ParseScript(const std::string& text, std::vector<InputEvent>& events, std::string& error) {
  std::vector<InputEvent> parsed;
  std::istringstream lines(text);
  std::string line;
  int number = 0;
  while (std::getline(lines, line)) {
    // Blank and comment lines count too, so the number in the message is the line's place in the
    // text.
    ++number;
    InputEvent event;
    std::string reason;
    switch (ParseScriptLine(line, event, reason)) {
      case LineResult::kEvent:
        parsed.push_back(event);
        break;
      case LineResult::kBlank:
        break;
      case LineResult::kError:
        error = "line " + std::to_string(number) + ": " + reason;
        return false;
    }
  }
  // A hand-written script may list events out of order; each is still due at its own tick.
  std::stable_sort(parsed.begin(), parsed.end(),
                   [](const InputEvent& a, const InputEvent& b) { return a.tick < b.tick; });
  events = std::move(parsed);
  return true;
}

std::string KeyName(const std::string& key) {
  if (const NamedKey* named = FindKeyByBytes(key))
    return std::string(named->name);
  if (key.size() == 1) {
    const unsigned char c = static_cast<unsigned char>(key[0]);
    if (c > 0x20 && c < 0x7f) return key;
    return Hex(c, 2);
  }
  if (key.size() == 2 && key[0] == '\0') return Hex(static_cast<unsigned char>(key[1]), 4);
  return Hex(0, 2);  // Never pushed by a host; kept parseable-looking but refused on reading.
}

std::string FormatEvent(const InputEvent& event) {
  std::string line = std::to_string(event.tick);
  switch (event.kind) {
    case InputEvent::Kind::kKey:
      // Appended piece by piece: GCC 12 at -O3 warns falsely (restrict) on the
      // literal + string form.
      line += event.release ? " release " : " key ";
      if (event.shift) line += "shift+";
      if (event.alt) line += "alt+";
      if (event.ctrl) {
        line += "ctrl+";
        // Ctrl with a letter is read back from the letter.
        const unsigned char c =
            event.key.size() == 1 ? static_cast<unsigned char>(event.key[0]) : 0;
        if (c >= 1 && c <= 26 && c != 8 && c != 9 && c != 13) {
          line += static_cast<char>('a' + c - 1);
          break;
        }
      }
      line += KeyName(event.key);
      break;
    case InputEvent::Kind::kMouse:
      line += " mouse ";
      line += std::to_string(event.x);
      line += ' ';
      line += std::to_string(event.y);
      if (event.buttons != 0) {
        line += ' ';
        line += std::to_string(event.buttons);
      }
      break;
    case InputEvent::Kind::kClose:
      line += " close";
      break;
  }
  return line;
}

}  // namespace host
