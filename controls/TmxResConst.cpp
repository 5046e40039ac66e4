/*
 * Keeps the texts in one constant array searched by number, and derives the language code in two
 * steps. The system locale's Qt language first becomes a Windows primary identifier and, for
 * Chinese and Spanish, a meaningful sub-language; a second switch then turns that pair into the
 * library's own code. The two switches must agree on the Windows numbers, so a language added to
 * the first also needs a case in the second or it ends up with code 0. The text lookup and the
 * language code do not depend on each other.
 */
#include "controls/TmxResConst.h"

#include <QLocale>
#include <algorithm>
#include <iterator>

namespace tmx {

namespace {

// Text points at a string literal, so the table owns nothing and its pointers stay valid for the
// whole run. Ident is the search key.
struct TMessage {
  int Ident;
  const char* Text;
};

// Entries must stay in strictly ascending Ident order, because TmxLoadStr does a binary search and
// could miss one that is out of place. Gaps are allowed: 143 is absent, and 160 is followed
// directly by 173. Texts 12 to 16 are handed to snprintf as formats by the date edit, so the
// number and order of their %s must match the arguments passed there.
constexpr TMessage Messages[] = {
    {1, "Browse"},
    {2, "All files (*.*)|*.*"},
    {3, "Select a Date"},
    {4, "Next Year|"},
    {5, "Next Month|"},
    {6, "Previous Year|"},
    {7, "Previous Month|"},
    {8, "Function not yet implemented"},
    {9, "File specified is not an executable file, dynamic-link library, or icon file"},
    {10, "Could not load '%s' library"},
    {11, "Details"},
    {12, "'%s' - invalid date. Value must be between '%s' and '%s'"},
    {13, "'%s' - invalid date. Value must be greater than '%s'"},
    {14, "'%s' - invalid date. Value must be less than '%s'"},
    {15, "Minimum date must be less than '%s'"},
    {16, "Maximum date must be greater than '%s'"},
    {17, "Cannot perform this operation on a local database"},
    {18, "Do you wish to retry the connect to database?"},
    {19, "Field '%s' is not of type Boolean"},
    {20, "NULL only allowed with '=' and '<>'"},
    {21, "Field '%s' cannot be used in a filter expression"},
    {22, "Cannot perform this operation when controls are captured"},
    {23, "Cannot perform this operation when controls are not captured"},
    {24, "Closed"},
    {25, "Browse"},
    {26, "Edit"},
    {27, "Insert"},
    {28, "Search"},
    {29, "Calculate"},
    {30, "Registration"},
    {31, "Application *%s*"},
    {32, "Type your user name and password"},
    {33, "&User name:"},
    {34, "&Password:"},
    {35, "Invalid user name or password"},
    {36, "Change password"},
    {37, "&Old password:"},
    {38, "&New password:"},
    {39, "&Confirm password:"},
    {40, "Password has been changed"},
    {41, "Password has not been changed"},
    {42, "The new and confirmed passwords do not match"},
    {43, "Database Engine Error"},
    {44, "Data Engine Error"},
    {45, "Server Error"},
    {46, "Error message"},
    {47, "&Next"},
    {48, "&Prev"},
    {49, "Incorrectly formed filter expression"},
    {50, "Filter expression incorrectly terminated"},
    {51, "Unterminated field name"},
    {52, "Unterminated string constant"},
    {53, "Invalid filter expression character: '%s'"},
    {54, "')' expected but %s found"},
    {55, "Expression expected but %s found"},
    {56, "Relational operators require a field and a constant"},
    {57, "The data were changed. Save them?"},
    {58, "Database name: %s"},
    {59, "Unlock application"},
    {60, "Type your password"},
    {61, "Delete all selected records?"},
    {62, "CompuServe GIF Image"},
    {63, "Cannot change the Size of a GIF image"},
    {64, "No GIF Data to write"},
    {65, "Unrecognized extension block: %.2x"},
    {66, "Wrong number of colors; must be a power of 2"},
    {67, "GIF code size not in range 2 to 9"},
    {68, "GIF encoded data is corrupt"},
    {69, "GIF image encoding error"},
    {70, "Unknown GIF version"},
    {71, "&Source"},
    {72, "&Destination"},
    {73, "Cannot display. Data in Clipboard is in an unknown format."},
    {74, "Clipboard is empty"},
    {75, "Customize Speedbar"},
    {76, "&Available buttons:"},
    {77, "&Categories:"},
    {78,
     "To add command buttons, drag and drop buttons onto the SpeedBar. To remove command buttons, drag them "
     "off of the SpeedBar."},
    {79, "Syntax error"},
    {80, "Invalid condition (no cramp)"},
    {81, "Divide by zero"},
    {82, "Invalid floating point operation"},
    {83, "Invalid floating point operation"},
    {84, "Invalid floating point operation"},
    {85, "Controls"},
    {86, "Dialogs"},
    {87, "Tools"},
    {88, "Form Storage Designer..."},
    {89, "Edit Proxies..."},
    {90, "%s Page Proxies"},
    {91, "Page Proxy Name"},
    {92, "Page Name"},
    {93, "Cannot create a new Speedbar button"},
    {94, "Are you sure you want to delete current section?"},
    {95, "Speedbar designer..."},
    {96, "Untitled (%d)"},
    {97, "Cannot create a new event"},
    {98, "Edit Events..."},
    {99, "%s.Events"},
    {100, "Animated Cursors (*.ani)|*.ani|Any files (*.*)|*.*"},
    {101, "Edit picture..."},
    {102, "Load from ANI..."},
    {103, "Load Icon"},
    {104, "Save to bitmap..."},
    {105, "Edit Captions..."},
    {106, "Captions"},
    {107, "Borrow structure..."},
    {108, "hours"},
    {109, "min"},
    {110, "sec"},
    {111, "Black"},
    {112, "Maroon"},
    {113, "Green"},
    {114, "Olive"},
    {115, "Navy"},
    {116, "Purple"},
    {117, "Teal"},
    {118, "Gray"},
    {119, "Silver"},
    {120, "Red"},
    {121, "Lime"},
    {122, "Yellow"},
    {123, "Blue"},
    {124, "Fuchsia"},
    {125, "Aqua"},
    {126, "White"},
    {127, "ScrollBar"},
    {128, "Background"},
    {129, "Active Caption"},
    {130, "Inactive Caption"},
    {131, "Menu"},
    {132, "Window"},
    {133, "Window Frame"},
    {134, "Menu Text"},
    {135, "Window Text"},
    {136, "Caption Text"},
    {137, "Active Border"},
    {138, "Inactive Border"},
    {139, "Application WorkSpace"},
    {140, "Highlight Menu Item"},
    {141, "Highlight Text"},
    {142, "Button Face"},
    {144, "Gray Text"},
    {145, "Button Text"},
    {146, "Inactive Caption Text"},
    {147, "Button Highlight"},
    {148, "3D Dark Shadow"},
    {149, "3D Light"},
    {150, "Info Text"},
    {151, "Info Background"},
    {152, "Cream"},
    {153, "Money Green"},
    {154, "Sky Blue"},
    {155, "None"},
    {156, "Default"},
    {157, "Other..."},
    {158, "No data found"},
    {159, "No fields defined"},
    {160, "Cannot set this property value while Position is bpAuto"},
    {173, "Button Shadow"},
};

// Windows primary language identifiers of the languages Qt names.
int PrimaryLangOf(QLocale::Language language) {
  // The numbers returned here are the case labels of GetDefaultLangByLocale, not the library's
  // codes: German gives 7 here and becomes code 10 there.
  switch (language) {
    case QLocale::Arabic:
      return 1;
    case QLocale::Bulgarian:
      return 2;
    case QLocale::Chinese:
      return 4;
    case QLocale::Czech:
      return 5;
    case QLocale::Danish:
      return 6;
    case QLocale::German:
      return 7;
    case QLocale::Greek:
      return 8;
    case QLocale::English:
      return 9;
    case QLocale::Spanish:
      return 10;
    case QLocale::French:
      return 12;
    case QLocale::Hungarian:
      return 14;
    case QLocale::Italian:
      return 16;
    case QLocale::Korean:
      return 18;
    case QLocale::Dutch:
      return 19;
    case QLocale::Polish:
      return 21;
    case QLocale::Portuguese:
      return 22;
    case QLocale::Romanian:
      return 24;
    case QLocale::Russian:
      return 25;
    // Windows gives both languages the same primary identifier, so they also end up with the same
    // code, 22.
    case QLocale::Croatian:
    case QLocale::Serbian:
      return 26;
    case QLocale::Slovak:
      return 27;
    case QLocale::Swedish:
      return 29;
    case QLocale::Turkish:
      return 31;
    case QLocale::Ukrainian:
      return 34;
    case QLocale::Slovenian:
      return 36;
    default:
      // Not 0, because GetDefaultLangByLocale treats 0 like English; -1 reaches its default branch
      // and yields 0.
      return -1;
  }
}

// Sub-languages Windows tells apart for Chinese (1 traditional) and Spanish
// (2 Mexican).
int SubLangOf(const QLocale& locale) {
  // The script decides, not the territory: Traditional Han gives 1, which becomes code 3, and any
  // other script gives 2, which becomes code 2.
  if (locale.language() == QLocale::Chinese) return locale.script() == QLocale::TraditionalHanScript ? 1 : 2;
  // Mexico leads to code 15, every other Spanish territory to code 21.
  if (locale.language() == QLocale::Spanish) return locale.territory() == QLocale::Mexico ? 2 : 1;
  // For the remaining languages the second switch ignores the sub-language, so this value has no
  // effect on the code.
  return 1;
}

}  // namespace

// Finds the first entry whose number is not below Ident and returns a copy of its text.
std::string TmxLoadStr(int Ident) {
  const auto it = std::lower_bound(std::begin(Messages), std::end(Messages), Ident,
                                   [](const TMessage& m, int id) { return m.Ident < id; });
  // The equality test is what handles the gaps: 143 lands on the entry for 144 and 200 lands on
  // the end, and both give an empty string.
  return it != std::end(Messages) && it->Ident == Ident ? it->Text : std::string();
}

// Input and output are separate numberings that overlap: 7 is German as PrimaryLang but English as
// a result. SubLang is looked at only for 4 and 10.
std::uint8_t GetDefaultLangByLocale(int PrimaryLang, int SubLang) {
  switch (PrimaryLang) {
    case 0:
    case 9:
      return 7;
    case 2:
      return 1;
    case 4:
      // Any sub-language other than 1 counts as the second variant, so an unexpected value still
      // gets a code.
      return SubLang == 1 ? 3 : 2;
    case 5:
      return 4;
    case 6:
      return 5;
    case 7:
      return 10;
    case 8:
      return 11;
    case 10:
      return SubLang == 2 ? 15 : 21;
    case 12:
      return 8;
    case 14:
      return 12;
    case 16:
      return 13;
    case 18:
      return 14;
    case 19:
      return 6;
    case 21:
      return 16;
    case 22:
      return 17;
    case 24:
      return 18;
    case 25:
      return 19;
    case 26:
      return 22;
    case 27:
      return 23;
    case 29:
      return 24;
    case 31:
      return 25;
    case 34:
      return 26;
    case 36:
      return 20;
    default:
      return 0;
  }
}

std::uint8_t TmxDefaultLang() {
  // The initializer runs on the first call only, and C++ makes that safe when several threads call
  // at once. A system locale changed later is not noticed until the program restarts. An English
  // system goes from QLocale::English to 9 and then to 7.
  static const std::uint8_t lang = [] {
    // QLocale::system() is the locale of the operating system, so a default set with
    // QLocale::setDefault does not influence the code.
    const QLocale system = QLocale::system();
    return GetDefaultLangByLocale(PrimaryLangOf(system.language()), SubLangOf(system));
  }();
  return lang;
}

}  // namespace tmx
