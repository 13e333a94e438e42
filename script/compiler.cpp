/*
 * Checks a loaded script before it runs and fills the compile tables with the label names and one
 * deferral marker per statement. Compile builds a Compiler whose Run clears the tables and the
 * store's manager, declares the engine's run-time names, then runs five passes in a fixed order:
 * block balance, labels, persisted variables, per-statement checks and wizard-loop content. A pass
 * stops at its first fault by throwing a Failure, which Run turns into a result carrying that
 * statement's number and message. Variables are declared into the store as statements are met, so
 * a check sees only the engine's names, the persisted ones and those declared by earlier
 * statements.
 */
#include "script/compiler.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "platform/text_case.h"
#include "script/block_structure.h"
#include "vars/expression.h"

namespace quillset::script {
namespace {

// Third argument of SetVariable for every name declared during compiling, except PROGRESSMODE.
constexpr const char* kCompilation = "Compilation";
// In a Set Variable name parameter the text before this marker is the variable's name; a text
// after it equal to TRUE marks the variable for DeclarePersistedVariables.
constexpr const char* kPersistMarker = "$KVOR$KVOR$";

// Names the engine defines at run time, declared so that scripts may test them.
const char* const kDeclaredNames[] = {
    "KVOR_COMPRESSCACHE", "KVOR_DISABLEROLLBACK", "KVOR_DISABLEVISTARESTARTMANAGER", "IISHOST", "OVERRIDECACHE",
    "KVORLOGO", "TIME", "DATE", "NEWINSTANCE", "SELECTED", "WINDOWHANDLE", "EXEDIR", "EXEFILE", "UNINSTALLLINK",
    "ENGINECACHE", "COPYWEBLOCK", "ABORT", "SILENT", "LOGGED", "CMDLINE", "REBOOTNOW", "SFXPATH", "SFXFILE",
    "LASTERROR", "PROGRESSMODE", "PROGRESSTEXT", "PROGRESS", "LICENSE", "USERNAME", "USERCOMPANY",
    "REBOOTCOMPUTER", "RUNAPP", "WIZARD", "VERSION", "TARGETDIR", "STARTMENU", "ADVERTISE", "ALLUSERS",
    "COMPLETE", "MINIMUM", "PERSONALIZED", "MODIFY", "REPAIR", "REMOVE", "DATADIR", "PRODUCTCODE",
    "REVISIONCODE", "ROOTDIR", "MAINTENANCE", "NEWLINE", "NEEDSUPGRADE", "TITLE", "COMPANY", "TEMPDIR",
    "SUPPORTDIR", "MSIFILE", "LANGUAGE",
};

// Commands that create the variable named by one or two of their parameters.
const std::unordered_map<std::string, std::vector<size_t>>& DeclaringCommands() {
  // Built once, on first use, by an immediately invoked lambda; each entry maps a command to the
  // parameter numbers, as passed to StatementParameter, that name a variable to declare.
  static const std::unordered_map<std::string, std::vector<size_t>> table = [] {
    std::unordered_map<std::string, std::vector<size_t>> t;
    for (const char* c : {"Get Folder Location", "Get INI File Settings", "Check File Version", "Get System Settings",
                          "Get OS or SP Level", "Read Registry", "Check Registry", "Does File/Folder Exist",
                          "Localization Variable", "Get Temporary File", "Get IIS Property", "Get IIS Site List",
                          "IIS Anonymous User", "Apply Patch"})
      t[c] = {1};
    for (const char* c : {"Run Light Mode Setup", "Get File Version", "Get Environment", "Get IIS Site Index",
                          "Check Process", "Apply Changes", "Get Component State", "Get Component Space"})
      t[c] = {2};
    t["Mathematics"] = {4};
    t["Extract 7Zip Archive"] = {3};
    t["Read from Text File"] = {2, 3};
    t["Parse String"] = {3, 4};
    t["Run Program"] = {4};
    t["Run Program As"] = {8};
    t["MessageBox"] = {5};
    t["Check Service"] = {3};
    t["Register Library"] = {3};
    return t;
  }();
  return table;
}

// Commands whose statements get the deferral marker FALSE instead of SKIP in CheckStatements.
const std::unordered_set<std::string>& InstallerSideCommands() {
  static const std::unordered_set<std::string> commands = {
      "Delete Files", "Install Files", "Copy/Move Local Files", "Create Folder", "Create Shortcut",
      "Advertised Shortcut", "Edit INI File", "Install Assembly", "Set Environment", "Install Service",
      "Install ODBC Driver", "Create ODBC DSN", "Control Service", "Write Registry", "Create File Type",
      "Advertised File Type"};
  return commands;
}


// The part after the last backslash or colon holds none of / * ? " < > |.
bool IsLegalFileName(const std::string& text) {
  // For "C:\dir\a?b" the name is "a?b", which holds '?', so the answer is false; text with no
  // separator is checked whole, and an empty name passes.
  size_t start = text.find_last_of("\\:");
  std::string name = start == std::string::npos ? text : text.substr(start + 1);
  return name.find_first_of("/*?\"<>|") == std::string::npos;
}

// Thrown by any pass to stop compiling at once; statement is the offending statement's index, or
// kBlockImbalance when no single statement is to blame.
struct Failure {
  int32_t statement;
  std::string message;
};

class Compiler {
 public:
  Compiler(const LoadedScript& script, vars::VariableStore& store, CompileTables& tables, const ResourceStrings& texts)
      : script_(script), store_(store), tables_(tables), texts_(texts) {}

  // The tables and manager are cleared first so a repeated compile starts from nothing; the passes
  // must keep this order because CheckStatements reads the labels CollectLabels gathers and the
  // names declared before it.
  CompileResult Run() {
    tables_.labels.clear();
    tables_.deferral.clear();
    store_.manager().Clear();
    for (const char* name : kDeclaredNames)
      store_.SetVariable(name, "", std::string_view(name) == "PROGRESSMODE" ? "Initialization" : kCompilation);
    try {
      CheckBlocks();
      CollectLabels();
      DeclarePersistedVariables();
      CheckStatements();
      CheckWizardLoops();
    } catch (const Failure& failure) {
      return {failure.statement, failure.message};
    }
    return {kCompiledSuccessfully, texts_.Get(kResCompiledSuccessfully)};
  }

 private:
  size_t count() const { return script_.statement_count(); }
  const std::string& command(size_t n) const { return script_.commands[n]; }
  std::string parameter(size_t n, size_t k) const { return script_.StatementParameter(n, k); }

  // Throws with the resource text of message followed by an optional suffix, such as the offending
  // name.
  [[noreturn]] void Fail(size_t n, int message, const std::string& suffix = "") {
    throw Failure{static_cast<int32_t>(n), texts_.Get(message) + suffix};
  }

  void Declare(const std::string& name) {
    // Names are stored upper-cased; an empty parameter declares nothing.
    if (!name.empty()) store_.SetVariable(platform::UpperCase(name), "", kCompilation);
  }

  // A $NAME$ reference is defined when NAME is a variable; a plain text when it is one itself,
  // or always when only references are checked.
  bool IsDefined(const std::string& text, bool references_only) const {
    // For "$X$" the answer is whether X exists; for a plain "7" it is true only when
    // references_only is set or 7 is itself a variable.
    std::string name = vars::StripReference(text);
    if (!name.empty()) return store_.Exists(name);
    return references_only || store_.Exists(text);
  }

  void CheckBlocks() {
    // A Label fails whenever depth is not zero, below zero after a surplus End too; "Else If" and
    // "Else" leave the counts alone.
    int64_t openers = 0, ends = 0, depth = 0;
    for (size_t n = 0; n < count(); ++n) {
      if (script_.IsDisabled(n)) continue;
      const std::string& c = command(n);
      if (OpensBlock(c)) {
        ++openers;
        ++depth;
      } else if (ClosesBlock(c)) {
        ++ends;
        --depth;
      } else if (c == "Label" && depth != 0) {
        Fail(n, kResLabelNested);
      }
    }
    // Only the totals are compared: an If with no End gives insufficient ends, an extra End too
    // many.
    if (openers != ends) {
      throw Failure{kBlockImbalance, texts_.Get(openers > ends ? kResInsufficientEnds : kResTooManyEnds)};
    }
  }

  void CollectLabels() {
    std::unordered_set<std::string> seen;
    for (size_t n = 0; n < count(); ++n) {
      // Labels are keyed upper-cased, so "Start" after "START" fails and reports the name as
      // written; disabled statements are not skipped here.
      if (command(n) != "Label") continue;
      std::string name = parameter(n, 1);
      std::string key = platform::UpperCase(name);
      if (!seen.insert(key).second) Fail(n, kResLabelRedefined, name);
      // Kept in script order; CheckStatements makes a set of it for GoTo Label lookups.
      tables_.labels.push_back(key);
    }
  }

  void DeclarePersistedVariables() {
    for (size_t n = 0; n < count(); ++n) {
      if (command(n) != "Set Variable") continue;
      std::string text = parameter(n, 1);
      size_t marker = text.find(kPersistMarker);
      if (marker == std::string::npos) continue;
      // For a name followed by the marker and "TRUE" the name is declared; followed by the marker
      // and "FALSE", nothing happens.
      if (text.substr(marker + std::string_view(kPersistMarker).size()) != "TRUE") continue;
      std::string name = text.substr(0, marker);
      if (!store_.Exists(name)) Declare(name);
    }
  }

  void CheckStatements() {
    const auto& declaring = DeclaringCommands();
    std::unordered_set<std::string> labels(tables_.labels.begin(), tables_.labels.end());
    for (size_t n = 0; n < count(); ++n) {
      // Pushed before the disabled check so deferral stays aligned with statement indexes; an
      // installer-side command turns its entry into FALSE.
      tables_.deferral.push_back("SKIP");
      if (script_.IsDisabled(n)) continue;
      const std::string& c = command(n);
      if (IsInstallerSideCommand(c)) {
        // Delete Files needs parameter 3 or parameter 4 to be true.
        if (c == "Delete Files" && !vars::IsTrue(parameter(n, 3)) && !vars::IsTrue(parameter(n, 4)))
          Fail(n, kResDeleteMode);
        if (c == "Install Files" && parameter(n, 3).empty()) Fail(n, kResTargetFolder);
        tables_.deferral.back() = "FALSE";
      } else if (auto it = declaring.find(c); it != declaring.end()) {
        // Every listed parameter is declared; an empty one declares nothing.
        for (size_t k : it->second) Declare(parameter(n, k));
      } else if (c == "Is MSI Setup Installed") {
        if (parameter(n, 2).empty()) Fail(n, kResVariableRequired);
        Declare(parameter(n, 2));
      } else if (c == "Set Variable") {
        std::string name = parameter(n, 1);
        // When there is no marker, find answers npos and the whole text is declared.
        Declare(name.substr(0, name.find(kPersistMarker)));
      } else if (c == "Web Media Block") {
        std::string name = parameter(n, 1);
        int failure = 0;
        if (!IsLegalFileName(name)) failure = kResWebMediaName;
        // An empty name needs no URL; when both checks fail, the URL message replaces the name
        // message.
        if (!name.empty() && parameter(n, 2).empty()) failure = kResWebMediaUrl;
        if (failure) Fail(n, failure);
      } else if (c == "Convert Path" || c == "Convert Case" || c == "Extract Path" || c == "Replace String") {
        std::string name = parameter(n, 1);
        // These commands work on a variable that must already have been declared by an earlier
        // statement, the engine or a persisted Set Variable.
        if (!store_.Exists(name)) Fail(n, kResVariableNotDefined, name);
      } else if (c == "Evaluate Expression") {
        // The result variable is declared before the expression's syntax is checked.
        Declare(parameter(n, 2));
        if (!vars::ValidateExpression(parameter(n, 1))) Fail(n, kResExpressionSyntax);
      } else if (c == "GoTo Label") {
        std::string name = parameter(n, 1);
        if (!labels.count(platform::UpperCase(name))) Fail(n, kResLabelUndefined, name);
      } else if (c == "Find All Files" || c == "Check Disk Space") {
        // Find All Files names its variable in parameter 4, Check Disk Space in parameter 1;
        // either must be present.
        size_t k = c == "Find All Files" ? 4 : 1;
        if (parameter(n, k).empty()) Fail(n, kResVariableRequired);
        Declare(parameter(n, k));
      } else if (c == "If" || c == "Else If") {
        std::string variable = parameter(n, 1), value = parameter(n, 3);
        if (variable.empty()) Fail(n, kResVariableRequired);
        // The value must be a reference to an existing variable or no reference at all; a plain
        // variable side must itself be a variable, so "If X" fails until X is declared.
        bool value_ok = vars::StripReference(value).empty() || IsDefined(value, true);
        if (!value_ok) Fail(n, kResVariableNotDefined, value);
        if (!IsDefined(variable, false)) Fail(n, kResVariableNotDefined, variable);
      } else if (c == "Display Dialog") {
        if (parameter(n, 1).empty()) Fail(n, kResDialogName);
        Declare(parameter(n, 2));
        std::string bound = parameter(n, 4);
        // The bound variable in parameter 4 is optional, but when given it must exist.
        if (!bound.empty() && !IsDefined(bound, false)) Fail(n, kResVariableNotDefined, bound);
      }
    }
  }

  void CheckWizardLoops() {
    // inside turns on at any Wizard Loop and off at any End, disabled ones included; between them
    // only Display Dialog, Comment, Ignore and disabled statements may stand, so an If inside a
    // loop fails.
    bool inside = false;
    for (size_t n = 0; n < count(); ++n) {
      const std::string& c = command(n);
      if (c == "Wizard Loop") {
        inside = true;
      } else if (ClosesBlock(c)) {
        inside = false;
      } else if (inside && !script_.IsDisabled(n) && c != "Display Dialog" && c != "Comment" && c != "Ignore") {
        Fail(n, kResWizardLoopContent);
      }
    }
  }

  const LoadedScript& script_;
  vars::VariableStore& store_;
  CompileTables& tables_;
  const ResourceStrings& texts_;
};

}  // namespace

// Used by CheckStatements as well; the set is built once on first use.
bool IsInstallerSideCommand(const std::string& command) { return InstallerSideCommands().count(command) > 0; }

CompileResult Compile(const LoadedScript& script, vars::VariableStore& store, CompileTables& tables,
                      const ResourceStrings& texts) {
  // A fresh Compiler for each call; the store and the tables are changed even when compiling
  // fails.
  return Compiler(script, store, tables, texts).Run();
}

}  // namespace quillset::script
