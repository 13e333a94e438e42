/*
 * Turns a Project back into the builder's project text: a heading comment, then bracketed sections
 * of "key = value" settings, plain lists, quoted word tuples and one line per statement. Writer
 * gathers everything into one string. The quoting helpers decide, per context, when a text must go
 * through Quote; the rules are stricter for words that share a line than for the rest of a line.
 * Statements are indented two spaces per open block, using the block tests from
 * script/block_structure.
 */
#include "tools/build/project_writer.h"

#include "script/block_structure.h"
#include "tools/build/command_table.h"
#include "tools/build/text_tokens.h"

namespace quillset::build {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

bool StartsLikeMarkup(const std::string& text) {
  return !text.empty() && (text[0] == '"' || text[0] == '#' || text[0] == '[');
}

// The rest of a line: only blanks at either end and markup at the start need quotes.
std::string ValueText(const std::string& text) {
  // " C:\x" and "[a]" are quoted, but "a b" stays bare because blanks inside the rest of a line
  // are harmless. An empty value is never quoted here; Setting writes it as "key =".
  bool quote = StartsLikeMarkup(text) || (!text.empty() && (IsBlank(text.front()) || IsBlank(text.back())));
  return quote ? Quote(text) : text;
}

// One text among others on a line: blanks anywhere, "=" and emptiness need quotes as well.
std::string WordText(const std::string& text) {
  // Here "a b" and "k=v" are quoted, because blanks separate words and "=" splits a name from its
  // value. An empty word would vanish without its quotes.
  bool quote = text.empty() || StartsLikeMarkup(text) ||
               text.find_first_of(" \t=") != std::string::npos;
  return quote ? Quote(text) : text;
}

std::string CommandText(const std::string& text) {
  // Inner blanks stay bare, as in "Set Variable". A text holding a quote or "@" is quoted, because
  // "@" starts the annotations such as @id that follow the parameters.
  bool quote = text.empty() || StartsLikeMarkup(text) || IsBlank(text.front()) ||
               IsBlank(text.back()) || text.find_first_of("\"@") != std::string::npos;
  return quote ? Quote(text) : text;
}

class Writer {
 public:
  // A blank line goes before each section, except when nothing has been written yet.
  void Section(const char* name) { out_ += std::string(out_.empty() ? "" : "\n") + "[" + name + "]\n"; }
  void Setting(const char* key, const std::string& value) {
    out_ += std::string(key) + (value.empty() ? " =\n" : " = " + ValueText(value) + "\n");
  }
  // Groups of size words a line; a short last group is filled with empty texts.
  void Tuples(const std::vector<std::string>& items, size_t size) {
    for (size_t i = 0; i < items.size(); i += size) {
      std::string line;
      for (size_t k = 0; k < size; ++k)
        line += (k ? " " : "") + Quote(i + k < items.size() ? items[i + k] : "");
      out_ += line + "\n";
    }
  }
  void Raw(const std::string& text) { out_ += text; }
  // Moves the text out and leaves the buffer empty in practice, so this is called once, at the
  // end.
  std::string Take() { return std::move(out_); }

 private:
  std::string out_;
};

std::string StatementLine(const Statement& statement, int depth) {
  std::string line(static_cast<size_t>(depth) * 2, ' ');
  line += CommandText(statement.command);
  for (const std::string& parameter : statement.parameters) line += " " + Quote(parameter);
  if (statement.identifier) line += " @id=" + WordText(*statement.identifier);
  // The header is written bare, unlike the identifier and the media, which go through WordText.
  if (statement.header) line += " @header=" + *statement.header;
  if (!statement.media.empty()) line += " @media=" + WordText(statement.media);
  if (statement.disabled) line += " @disabled";
  return line + "\n";
}

}  // namespace

std::string WriteProject(const Project& project, const std::string& heading_comment) {
  Writer w;
  w.Raw("# " + heading_comment + "\n");
  w.Section("setup");
  w.Setting("base", project.base);
  w.Setting("package", project.package);
  w.Setting("support", project.support);

  w.Section("product");
  // A missing product code or revision code is written as the word "generate".
  w.Setting("code", project.product_code.value_or("generate"));
  w.Setting("revision", project.revision_code.value_or("generate"));
  w.Setting("title", project.title);
  w.Setting("media-mode", std::to_string(project.media_mode));
  w.Setting("language-dialog", project.language_dialog ? "true" : "false");
  w.Setting("default-language", project.default_language);

  w.Section("publisher");
  w.Setting("company", project.company);
  w.Setting("contact", project.contact);
  w.Setting("help-link", project.help_link);
  w.Setting("update-link", project.update_link);
  w.Setting("comments", project.comments);
  w.Setting("version", project.version);

  w.Section("plugins");
  for (const std::string& name : project.plugin_commands) w.Raw(ValueText(name) + "\n");
  w.Section("web-media-passwords");
  w.Tuples(project.web_media_passwords, 2);
  w.Section("components");
  w.Tuples(project.component_definitions, 2);
  w.Section("web-media-files");
  w.Tuples(project.web_media_files, 3);
  w.Section("compiler-variables");
  // compiler_variables is a flat list of names and values in turn. An odd last name gets an empty
  // value and is written as "name =".
  for (size_t i = 0; i < project.compiler_variables.size(); i += 2) {
    std::string value = i + 1 < project.compiler_variables.size() ? project.compiler_variables[i + 1] : "";
    w.Raw(WordText(project.compiler_variables[i]) + (value.empty() ? " =\n" : " = " + ValueText(value) + "\n"));
  }

  w.Section("statements");
  // An End closes the block it ends; Else and Else If stand at the level of their If.
  int depth = 0;
  for (const Statement& statement : project.statements) {
    // A disabled statement counts as no command, so it neither opens, closes nor continues a
    // block. It stays at the current indentation.
    const std::string& command = statement.disabled ? std::string() : statement.command;
    int indent = depth;
    // Checking depth > 0 keeps an unmatched End or Else at column zero instead of letting depth go
    // negative. For If, x, Else, y, End, the indents are 0, 1, 0, 1, 0.
    if (script::ClosesBlock(command) && depth > 0)
      indent = --depth;
    else if (script::ContinuesBlock(command) && depth > 0)
      indent = depth - 1;
    w.Raw(StatementLine(statement, indent));
    // The opener is tested after its line is written, so the opener stays at the outer level and
    // only its body moves one level deeper.
    if (script::OpensBlock(command)) ++depth;
  }
  return w.Take();
}

}  // namespace quillset::build
