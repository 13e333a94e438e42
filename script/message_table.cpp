/*
 * Supplies the English defaults of the engine's message table, loads message files over them,
 * writes the table back out, and keeps a fixed table of language names, Windows language
 * identifiers and ANSI code pages. The defaults sit in two arrays around the reserved block, and
 * compile-time checks tie their sizes to the line constants, so a message added or dropped fails
 * the build instead of shifting later numbers. LoadMessageFile reads blocks in file order through
 * LineReader, each one overwriting the last, so the final block read stays in force.
 */
#include "script/message_table.h"

#include <utility>

#include "platform/text_case.h"
#include "script/text_lines.h"

namespace quillset::script {
namespace {

// Lines 1 to 90 and 112 to 115 in file order; the reserved lines between are empty.
constexpr std::string_view kDefaultsBeforeReserved[] = {
    "Please install the common controls update from Microsoft before attempting to install "
    "this product.",
    "Setup resource not found",
    "Setup resource decompression failure",
    "Setup database not found",
    "Runtime error in install: ",
    "bytes",
    "KB",
    "MB",
    "Attempting to get value of undefined variable ",
    "Attempting to set value of undefined variable ",
    "Copying: ",
    "Unable to copy installation data to local folders",
    "Downloading Web Media: ",
    "Unable to download installation data from the web",
    "Extracting Web Media: ",
    "Unable to extract installation data downloaded from the web",
    "Please locate your original setup sources to continue operation",
    "Original setup sources required to complete operation, sources not found",
    "General setup failure",
    "Runtime error in setup script:",
    "% complete",
    "bytes received",
    "Quillset Wizard",
    "Quillset is preparing the Quillset Wizard which will install this application. Please "
    "wait.",
    "Retry Download?",
    "Downloading of installation data from the web has failed. Would you like to try again?",
    " Proxy Information (optional) ",
    "Proxy &Server:",
    "Proxy &Port:",
    "If you choose No, setup will exit. However, you will be able to resume your download from "
    "where it left off when you re-run setup.",
    "&Yes",
    "&No",
    "Retry Extraction?",
    "Extraction of installation data downloaded from the web has failed. What would you like "
    "to do?",
    "&Download a fresh copy of the installation data.",
    "Try to &extract the existing download data again.",
    "If you choose Cancel, setup will exit. Your existing download data will be preserved.",
    "&OK",
    "&Cancel",
    "Are you sure you want to cancel?",
    "Proxy &User:",
    "Proxy Pass&word:",
    "Fatal Error",
    "Error",
    "Warning",
    "Message",
    "Files in Use",
    "Out of Disk Space",
    "Downloading of installation data from the web has failed. Please make sure you are "
    "connected to the Internet.",
    "Would you like to:",
    "Try to &resume the broken download?",
    "Download a &new copy of the data instead?",
    "If you choose Cancel, setup will exit. However, you will be able to resume your download "
    "from where it left off when you re-run setup.",
    "",
    "Locating resource",
    "Connecting to",
    "Redirecting to",
    "Beginning data transfer",
    "Transferring data",
    "Finishing data transfer",
    "Beginning component download",
    "Installing components",
    "Finishing component download",
    "Resuming broken download",
    "Requesting data",
    "CLASSID available",
    "Download data recognized",
    "Saving download information",
    "Beginning synchronous operation",
    "Finishing synchronous operation",
    "Beginning data upload",
    "Uploading data",
    "Finishing data upload",
    "Protocol CLASSID",
    "Encoding",
    "Download data recognized and verified",
    "Class install location",
    "Decoding",
    "Loading data handler",
    "Content disposition attach",
    "Download data filtered",
    "CLSID can instantiate",
    "COM services unavailable",
    "Direct bind",
    "Unrecognized download data",
    "Detecting proxy information",
    "Accept ranges",
    "A previously executed setup still has pending operations on the system. Please restart "
    "your computer before attempting to install this product.",
    "Select Setup Language",
    "Please select the language to use during the installation:",
};
constexpr std::string_view kDefaultsAfterReserved[] = {
    "Unable to play Flash movie",
    "Will be &installed on local hard drive",
    "&Entire feature will be installed on local hard drive",
    "Entire feature will be &unavailable",
};
static_assert(std::size(kDefaultsBeforeReserved) == MessageTable::kFirstReserved - 1);
// 115 - 111 gives 4 strings for the lines after the reserved block.
static_assert(std::size(kDefaultsAfterReserved) == MessageTable::kCount - MessageTable::kLastReserved);

struct Language {
  uint32_t id;
  std::string_view name;
  uint32_t code_page;  // the ANSI code page Windows gives the language
};

// All three lookups scan this table in order and stop at the first match.
constexpr Language kLanguages[] = {
    {1025, "Arabic", 1256},    {1027, "Catalan", 1252},    {1028, "Chinese (Taiwan)", 950},
    {2052, "Chinese (PRC)", 936}, {1029, "Czech", 1250},   {1030, "Danish", 1252},
    {1031, "German", 1252},    {1032, "Greek", 1253},      {1033, "English", 1252},
    {3082, "Spanish", 1252},   {1061, "Estonian", 1257},   {1045, "Polish", 1250},
    {1035, "Finnish", 1252},   {1036, "French", 1252},     {1037, "Hebrew", 1255},
    {1038, "Hungarian", 1250}, {1040, "Italian", 1252},    {1041, "Japanese", 932},
    {1042, "Korean", 949},     {1063, "Lithuanian", 1257}, {1062, "Latvian", 1257},
    {1043, "Dutch", 1252},     {1044, "Norwegian", 1252},  {1049, "Russian", 1251},
    {1050, "Croatian", 1250},  {1051, "Slovak", 1250},     {1053, "Swedish", 1252},
    {1054, "Thai", 874},       {1055, "Turkish", 1254},    {1060, "Slovenian", 1250},
    {1066, "Vietnamese", 1258}, {1069, "Basque", 1252},    {1046, "Portugese (Brazil)", 1252},
    {2070, "Portugese (Portugal)", 1252},
};

bool IsReserved(size_t line) {
  return line >= MessageTable::kFirstReserved && line <= MessageTable::kLastReserved;
}

// Reads up to one block of lines into the table; stops early at the end of the text.
void ReadBlock(LineReader& reader, MessageTable& table) {
  // A full block consumes exactly kCount lines, reserved ones included, so the next line read is
  // the next language header.
  for (size_t line = 1; line <= MessageTable::kCount; ++line) {
    auto text = reader.Next();
    // At the end of the text the remaining lines keep their earlier values.
    if (!text) return;
    // Reserved lines are consumed but never stored, so they stay empty.
    if (!IsReserved(line)) table.Set(line, std::string(*text));
  }
}

}  // namespace

MessageTable::MessageTable() {
  size_t line = 1;
  for (std::string_view text : kDefaultsBeforeReserved) lines_[line++ - 1] = text;
  line = kLastReserved + 1;
  for (std::string_view text : kDefaultsAfterReserved) lines_[line++ - 1] = text;
}

const std::string& MessageTable::Get(size_t line) const {
  // An out-of-range line gets a reference to the empty_ member, valid as long as the table exists.
  return line >= 1 && line <= kCount ? lines_[line - 1] : empty_;
}

void MessageTable::Set(size_t line, std::string text) {
  if (line >= 1 && line <= kCount) lines_[line - 1] = std::move(text);
}

void MessageTable::LoadMessageFile(std::string_view text, std::string_view user_language_name) {
  LineReader reader(text);
  // The first block has no header and is always read.
  ReadBlock(reader, *this);
  // Each header's block is read before the header is compared, so every language passed over still
  // overwrites the table. For example, with German then French entries and a French user, the
  // first block, German and then French are applied, and reading stops after French.
  while (auto header = reader.Next()) {
    ReadBlock(reader, *this);
    if (platform::EqualsIgnoreCase(*header, user_language_name)) return;
  }
}

std::string MessageTable::ToMessageFile() const {
  std::string file;
  // Reserved lines are written as empty lines, so line numbers stay aligned when the file is
  // loaded again.
  for (const std::string& line : lines_) {
    file += line;
    file += "\r\n";
  }
  return file;
}

uint32_t LanguageIdOfName(std::string_view name) {
  for (const Language& language : kLanguages) {
    if (platform::EqualsIgnoreCase(language.name, name)) return language.id;
  }
  return 1033;
}

// Names compare the same way as in LanguageIdOfName, so a name's identifier and code page come
// from the same entry.
uint32_t AnsiCodePageOfLanguage(std::string_view name) {
  for (const Language& language : kLanguages) {
    if (platform::EqualsIgnoreCase(language.name, name)) return language.code_page;
  }
  return 1252;
}

std::string LanguageNameOfId(uint32_t id) {
  for (const Language& language : kLanguages) {
    // Identifiers compare exactly; a name is returned with the spelling the table gives it.
    if (language.id == id) return std::string(language.name);
  }
  return "";
}

}  // namespace quillset::script
