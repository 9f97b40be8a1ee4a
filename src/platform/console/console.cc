#include "platform/console/console.h"

namespace kovisk::platform {

namespace {

// Code points of CP437, bytes 0 to 255; byte 0 shows as a blank.
constexpr char16_t kCp437[256] = {
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022, 0x25D8, 0x25CB, 0x25D9, 0x2642,
    0x2640, 0x266A, 0x266B, 0x263C, 0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC, 0x0020, 0x0021, 0x0022, 0x0023,
    0x0024, 0x0025, 0x0026, 0x0027, 0x0028, 0x0029, 0x002A, 0x002B, 0x002C, 0x002D, 0x002E, 0x002F,
    0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037, 0x0038, 0x0039, 0x003A, 0x003B,
    0x003C, 0x003D, 0x003E, 0x003F, 0x0040, 0x0041, 0x0042, 0x0043, 0x0044, 0x0045, 0x0046, 0x0047,
    0x0048, 0x0049, 0x004A, 0x004B, 0x004C, 0x004D, 0x004E, 0x004F, 0x0050, 0x0051, 0x0052, 0x0053,
    0x0054, 0x0055, 0x0056, 0x0057, 0x0058, 0x0059, 0x005A, 0x005B, 0x005C, 0x005D, 0x005E, 0x005F,
    0x0060, 0x0061, 0x0062, 0x0063, 0x0064, 0x0065, 0x0066, 0x0067, 0x0068, 0x0069, 0x006A, 0x006B,
    0x006C, 0x006D, 0x006E, 0x006F, 0x0070, 0x0071, 0x0072, 0x0073, 0x0074, 0x0075, 0x0076, 0x0077,
    0x0078, 0x0079, 0x007A, 0x007B, 0x007C, 0x007D, 0x007E, 0x2302, 0x00C7, 0x00FC, 0x00E9, 0x00E2,
    0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, 0x00FF, 0x00D6, 0x00DC, 0x00A2,
    0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB, 0x2591, 0x2592, 0x2593, 0x2502,
    0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566,
    0x2560, 0x2550, 0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580, 0x03B1, 0x00DF, 0x0393, 0x03C0,
    0x03A3, 0x03C3, 0x00B5, 0x03C4, 0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248, 0x00B0, 0x2219, 0x00B7, 0x221A,
    0x207F, 0x00B2, 0x25A0, 0x00A0,
};

void AppendUtf8(std::string& out, char16_t code) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

// The same colours as a DOS console's ANSI driver knows them: bold for the bright half.
const char* DosAnsiColour(Colour colour) {
  switch (colour) {
    case Colour::kLightGreen:
      return "\x1b[1;32m";
    case Colour::kLightCyan:
      return "\x1b[1;36m";
    case Colour::kLightRed:
      return "\x1b[1;31m";
    case Colour::kLightMagenta:
      return "\x1b[1;35m";
    case Colour::kYellow:
      return "\x1b[1;33m";
    case Colour::kBrightWhite:
      return "\x1b[1;37m";
  }
  return "";
}

// A host text for a DOS screen: its own bytes, but none that the console would act on.
std::string DosText(std::string_view text) {
  std::string shown(text);
  for (char& c : shown) {
    if (c == 7 || c == 8 || c == 9 || c == 10 || c == 13 || c == 27) c = '?';
  }
  return shown;
}

const char* AnsiColour(Colour colour) {
  switch (colour) {
    case Colour::kLightGreen:
      return "\x1b[92m";
    case Colour::kLightCyan:
      return "\x1b[96m";
    case Colour::kLightRed:
      return "\x1b[91m";
    case Colour::kLightMagenta:
      return "\x1b[95m";
    case Colour::kYellow:
      return "\x1b[93m";
    case Colour::kBrightWhite:
      return "\x1b[97m";
  }
  return "";
}

}  // namespace

std::string Cp437ToUtf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  AppendCp437AsUtf8(out, text);
  return out;
}

void AppendCp437AsUtf8(std::string& out, std::string_view text) {
  size_t i = 0;
  while (i < text.size()) {
    // Printable ASCII stands for itself and goes in a run at a time.
    const size_t start = i;
    while (i < text.size() && text[i] >= 0x20 && text[i] < 0x7F) ++i;
    out.append(text, start, i - start);
    if (i < text.size()) AppendUtf8(out, kCp437[static_cast<unsigned char>(text[i++])]);
  }
}

Console::~Console() {
  if (colours_ != Colours::kOff) terminal_.Emit("\x1b[0m");
  terminal_.Flush();
}

void Console::Clear() {
  if (colours_ == Colours::kOn) terminal_.Emit("\x1b[H\x1b[2J");
  // The ANSI driver's clear puts the cursor at the top left itself.
  if (colours_ == Colours::kForDos) terminal_.Emit("\x1b[2J");
  column_ = 1;
}

void Console::SetColour(Colour colour) {
  if (colours_ == Colours::kOn) terminal_.Emit(AnsiColour(colour));
  if (colours_ == Colours::kForDos) terminal_.Emit(DosAnsiColour(colour));
}

void Console::Write(std::string_view text) {
  terminal_.Emit(colours_ == Colours::kForDos ? DosText(text) : code_page_.ToUtf8(text));
  column_ += static_cast<int>(text.size());
}

void Console::EndLine() {
  terminal_.Emit("\n");
  column_ = 1;
}

void Console::WriteLine(std::string_view text) {
  Write(text);
  EndLine();
}

void Console::AdvanceTo(int column) {
  if (column_ > column) EndLine();
  if (column_ < column) Write(std::string(static_cast<size_t>(column - column_), ' '));
}

void Console::Bell() {
  if (colours_ != Colours::kOff) terminal_.Emit("\a");
}

void Console::WaitForKey() {
  terminal_.Flush();
  terminal_.WaitForKey();
}

}  // namespace kovisk::platform
