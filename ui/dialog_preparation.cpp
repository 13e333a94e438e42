// Preparing a dialog for display: texts recomputed from their design-time form, bound controls
// given their variables' values, content files loaded, handlers installed; and detaching it
// again when the next dialog comes.
#include <algorithm>

#include "platform/text_case.h"
#include "platform/win_path.h"
#include "ui/dialog_pool.h"
#include "vars/integer_text.h"

namespace quillset::ui {
namespace {

using model::Control;
using model::ControlClass;
using model::Event;

// Memos tagged 1 or 2 get at least this MaxLength, which is 1,048,576 characters; a memo designed
// with a larger limit keeps its own.
constexpr int64_t kContentMaxLength = 0x100000;

// Handlers are stored as model handler ids; Detach later resets every event to Handler::kNone
// through the same SetHandler call.
void Install(Control& control, Event event, Handler handler) {
  control.SetHandler(event, static_cast<model::HandlerId>(handler));
}

// Items are written back only when something was removed, so a list without empty lines is left
// untouched; {"A", "", "B"} becomes {"A", "B"}.
void DeleteEmptyItems(Control& control) {
  std::vector<std::string> items = control.items();
  std::erase_if(items, [](const std::string& item) { return item.empty(); });
  if (items.size() != control.items().size()) control.SetItems(std::move(items));
}

// A position of 0 to 100 from a variable's text: above 100 is full, below 0 empty, a text that
// is no number full.
int64_t ClampedPercent(const std::string& text) {
  int32_t value = 0;
  if (!vars::TryTextToInt(text, value)) return 100;
  return value >= 101 ? 100 : value < 0 ? 0 : value;
}

}  // namespace

// Components come first and the form itself last, so Prepare and Detach reach the form's own
// caption after every control.
std::vector<Control*> DialogForm::WorkList() {
  std::vector<Control*> list = model_.components();
  list.push_back(&model_.root());
  return list;
}

// The answer is nullopt only while localization is inactive; with it active, a control that has no
// dialog text gets an empty string rather than its design text.
std::optional<std::string> DialogForm::Translation(const Control& control) {
  const script::Localization& localization = pool_.services().localization;
  if (!localization.active()) return std::nullopt;
  return localization.DialogText(file_name_, control.name()).value_or("");
}

// The key is the file name, a dot, then the control name, and the form uses the file name again: a
// file "welcome" gives "welcome.welcome" for the form and "welcome.Label1" for a label.
// TemplateText keeps the first text registered under a key, so every later preparation restarts
// from that text and not from the previous display's expansion.
void DialogForm::ResetToTemplate(Control& control, std::string_view property) {
  const std::string key = file_name_ + "." + (&control == &model_.root() ? file_name_ : control.name());
  std::optional<std::string> translation = Translation(control);
  control.Set(property, pool_.TemplateText(key, translation ? *translation : control.Text(property)));
}

// A translation, when active, replaces the restored template as the text that gets expanded.
void DialogForm::PrepareText(Control& control, std::string_view property) {
  ResetToTemplate(control, property);
  std::optional<std::string> translation = Translation(control);
  control.Set(property, pool_.services().variables.Expand(translation ? *translation : control.Text(property)));
}

// Every control is prepared before labels and rules are refreshed. The pool's preparing flag is
// cleared only after that, and the queued tree views and check list boxes then have their events
// fired.
void DialogForm::Prepare(const std::string& nearest_target) {
  std::vector<Control*> post_list;
  for (Control* control : WorkList()) PrepareControl(*control, nearest_target, post_list);
  RefreshInformationLabels();
  ApplyRules();
  pool_.preparing = false;
  // Tree views get Change; check list boxes get Click, plus ClickCheck when tagged 1 or bound.
  // Those are the same cases in which PrepareControl installs the ClickCheck handler.
  for (Control* control : post_list) {
    if (control->Is(ControlClass::kTreeView)) {
      Fire(*control, Event::kChange);
    } else {
      Fire(*control, Event::kClick);
      if (control->tag() == 1 || !control->hint().empty()) Fire(*control, Event::kClickCheck);
    }
  }
}

// The argument t is the nearest existing target folder. bound means the control has a hint;
// defined also requires that the hint's reference value is not the marker "$KVORNX$"; value is
// then the variable's text. The class checks are separate ifs, so each matching branch runs, and
// only the form returns early.
void DialogForm::PrepareControl(Control& c, const std::string& t, std::vector<Control*>& post_list) {
  DialogServices& services = pool_.services();
  vars::VariableStore& variables = services.variables;
  const std::string hint = c.hint();
  const bool bound = !hint.empty();
  const bool defined = bound && variables.ReferenceValue(hint) != "$KVORNX$";
  const std::string value = bound ? variables.ReferenceValueOrEmpty(hint) : std::string();
  const int64_t tag = c.tag();
  const bool t_exists = services.files.DirectoryExists(t);
  auto folder_of = [](const std::string& path) { return platform::ExtractFilePath(path); };

  // The form's caption is rebuilt first. With KVORLOGO set to "TRUE" the " - " plus wizard-message
  // suffix is removed; otherwise it is appended once. A caption "Setup" thus becomes "Setup - "
  // followed by the wizard message.
  if (&c == &model_.root()) {
    PrepareText(c, "Caption");
    const std::string suffix = " - " + services.messages.Get(script::kMsgWizard);
    std::string caption = c.Text("Caption");
    if (variables.GetVariable("KVORLOGO") == "TRUE") {
      size_t at = caption.find(suffix);
      if (at != std::string::npos) caption.erase(at, suffix.size());
    } else if (caption.find(suffix) == std::string::npos) {
      caption += suffix;
    }
    c.Set("Caption", caption);
    return;
  }
  // The folder of the bound file is used only if it exists; a tag of 1 then overrides it with the
  // target folder when that exists.
  if (c.Is(ControlClass::kFileListBox)) {
    Install(c, Event::kChange, Handler::kFileListBox1Change);
    if (defined && services.files.DirectoryExists(folder_of(value))) c.Set("Directory", folder_of(value));
    if (tag == 1 && t_exists) c.Set("Directory", t);
  }
  if (c.Is(ControlClass::kPtShellList) || c.Is(ControlClass::kPtShellTree) || c.Is(ControlClass::kDirectoryListBox) ||
      c.Is(ControlClass::kDriveComboBox) || c.Is(ControlClass::kPtShellCombo))
    PrepareFolderControl(c, t);
  if (c.Is(ControlClass::kLabel)) {
    Install(c, Event::kClick, Handler::kLabel1Click);
    PrepareText(c, "Caption");
  }
  if (c.Is(ControlClass::kPanel) || c.Is(ControlClass::kGroupBox) || c.Is(ControlClass::kTabSheet)) PrepareText(c, "Caption");
  if (c.Is(ControlClass::kStaticText)) {
    PrepareText(c, "Caption");
    // A static text tagged 1 shows $PROGRESSTEXT$ in place of its prepared caption, even when that
    // value is empty.
    if (tag == 1) c.Set("Caption", variables.ReferenceValueOrEmpty("$PROGRESSTEXT$"));
  }
  // A progress bar keeps its position when $PROGRESS$ is empty. A gauge keeps its value only when
  // the reference gives the "$KVORNX$" marker, so any other text goes through ClampedPercent.
  if (c.Is(ControlClass::kProgressBar) && tag == 1) {
    std::string progress = variables.ReferenceValueOrEmpty("$PROGRESS$");
    if (!progress.empty()) c.SetInt("Position", ClampedPercent(progress));
  }
  if (c.Is(ControlClass::kGauge) && tag == 1) {
    std::string progress = variables.ReferenceValue("$PROGRESS$");
    if (progress != "$KVORNX$") c.SetInt("Progress", ClampedPercent(progress));
  }
  if (c.Is(ControlClass::kTrackBar)) {
    Install(c, Event::kChange, Handler::kTrackBar1Change);
    // The position changes only when the value parses as a 32-bit integer; otherwise the design
    // position stays.
    if (defined) {
      int32_t position = 0;
      if (vars::TryTextToInt(value, position)) c.SetInt("Position", position);
    }
  }
  if (c.Is(ControlClass::kButton) || c.Is(ControlClass::kRzBmpButton)) {
    Install(c, Event::kClick, Handler::kButton1Click);
    PrepareText(c, "Caption");
  }
  if (c.Is(ControlClass::kSpeedButton)) {
    Install(c, Event::kClick, Handler::kSpeedButton1Click);
    PrepareText(c, "Caption");
  }
  if (c.Is(ControlClass::kBitBtn)) {
    Install(c, Event::kClick, Handler::kBitBtn1Click);
    PrepareText(c, "Caption");
  }
  if (c.Is(ControlClass::kImage)) Install(c, Event::kClick, Handler::kImage1Click);
  if (c.Is(ControlClass::kShape)) Install(c, Event::kMouseUp, Handler::kShape1MouseUp);
  if (c.Is(ControlClass::kMemo)) PrepareMemo(c, Handler::kMemo1Change);
  // Rich edits are forced to "ssBoth" before PrepareMemo, so its scroll-bar check never marks a
  // rich edit as already scrolled to its end.
  if (c.Is(ControlClass::kRichEdit)) {
    c.Set("ScrollBars", "ssBoth");
    PrepareMemo(c, Handler::kRichEdit1Change);
  }
  if (c.Is(ControlClass::kRzCheckBox) || c.Is(ControlClass::kRzRadioButton)) {
    bool check_box = c.Is(ControlClass::kRzCheckBox);
    Install(c, Event::kClick, check_box ? Handler::kCheckBox1Click : Handler::kRadioButton1Click);
    // Checked follows vars::IsTrue only when the variable is defined; an undefined variable leaves
    // the design state.
    if (defined) c.SetBool("Checked", vars::IsTrue(value));
    PrepareText(c, "Caption");
  }
  if (c.Is(ControlClass::kListBox)) {
    PrepareText(c, "Items");
    DeleteEmptyItems(c);
    Install(c, Event::kClick, Handler::kListBox1Click);
    // The selection moves only on an exact, case-sensitive match of the value; with no match the
    // design index stays.
    if (defined) {
      const auto& items = c.items();
      auto found = std::find(items.begin(), items.end(), value);
      if (found != items.end()) c.SetItemIndex(found - items.begin());
    }
  }
  if (c.Is(ControlClass::kHtmlViewer)) {
    Install(c, Event::kMetaRefresh, Handler::kHtmlLite1MetaRefresh);
    Install(c, Event::kHotSpotClick, Handler::kHtmlLite1HotSpotClick);
    if (tag == 1) LoadContentFile(c);
  }
  if (c.Is(ControlClass::kFlashFrame) && tag == 1) LoadContentFile(c);
  if (c.Is(ControlClass::kAnimate)) c.SetBool("Active", true);
  // Node texts are expanded before tag 1 replaces the nodes with the component tree, so component
  // texts are not expanded. Every tree view is queued for a Change event after preparation.
  if (c.Is(ControlClass::kTreeView)) {
    Install(c, Event::kChange, Handler::kTreeView1Change);
    c.SetBool("ReadOnly", true);
    c.SetBool("HideSelection", false);
    auto expand = [&](auto& self, std::vector<platform::TreeNode>& nodes) -> void {
      for (platform::TreeNode& node : nodes) {
        node.text = variables.Expand(node.text);
        self(self, node.children);
      }
    };
    expand(expand, c.nodes());
    if (tag == 1) {
      FillComponentTree(c);
      Install(c, Event::kMouseUp, Handler::kTreeView1MouseUp);
      Install(c, Event::kKeyUp, Handler::kTreeView1KeyUp);
    }
    c.NotifyContentChanged();
    post_list.push_back(&c);
  }
  if (c.Is(ControlClass::kCheckListBox)) {
    PrepareText(c, "Items");
    DeleteEmptyItems(c);
    Install(c, Event::kClick, Handler::kCheckListBox1Click);
    // The value is split into lines, and each item found among them is checked. Checks are only
    // added, never removed. A tag of 1 then replaces the items with the component list and its own
    // check states.
    if (defined) {
      std::vector<std::string> lines = model::SplitLines(value);
      for (size_t i = 0; i < c.items().size(); ++i)
        if (std::find(lines.begin(), lines.end(), c.items()[i]) != lines.end()) c.SetChecked(i, true);
    }
    if (tag == 1) {
      Install(c, Event::kClickCheck, Handler::kCheckListBox1ClickCheck);
      FillComponentList(c);
    } else if (bound) {
      Install(c, Event::kClickCheck, Handler::kCheckListBox1ClickCheck);
    }
    post_list.push_back(&c);
  }
  if (c.Is(ControlClass::kComboBox)) {
    PrepareText(c, "Items");
    DeleteEmptyItems(c);
    Install(c, Event::kChange, Handler::kComboBox1Change);
    // A Click handler is installed only for bound combos. A drop-down list matches the value
    // case-insensitively and shows the item's own spelling, so "english" selects and shows
    // "English". Other styles take the value verbatim.
    if (bound) {
      Install(c, Event::kClick, Handler::kComboBox1Click);
      if (defined) {
        if (c.Text("Style") == "csDropDownList") {
          const auto& items = c.items();
          auto found = std::find_if(items.begin(), items.end(),
                                    [&](const std::string& item) { return platform::EqualsIgnoreCase(item, value); });
          if (found != items.end()) {
            c.SetItemIndex(found - items.begin());
            c.Set("Text", *found);
          }
        } else {
          c.Set("Text", value);
        }
      }
    }
  }
  // The text is restored from its template, replaced by a translation if there is one, then by a
  // defined value. Plain edits collapse backslashes in the value; mask edits keep it raw.
  if (c.Is(ControlClass::kEdit) || c.Is(ControlClass::kMaskEdit)) {
    const bool mask = c.Is(ControlClass::kMaskEdit);
    Install(c, Event::kChange, mask ? Handler::kMaskEdit1Change : Handler::kEdit1Change);
    if (mask) Install(c, Event::kKeyUp, Handler::kMaskEdit1KeyUp);
    ResetToTemplate(c, "Text");
    if (std::optional<std::string> translation = Translation(c)) c.Set("Text", *translation);
    if (defined) c.Set("Text", mask ? value : vars::CollapseBackslashes(value));
    // Only an edit that is still empty gets a default. Tags 1 to 4 pick from the table, whose
    // index 0 is unused, so a tag-2 edit gets $TARGETDIR$ expanded. Any other tag just expands the
    // empty text.
    if (c.Text("Text").empty()) {
      static constexpr const char* kDefaults[] = {"", "$STARTMENU$", "$TARGETDIR$", "$USERNAME$", "$USERCOMPANY$"};
      if (tag >= 1 && tag <= 4) c.Set("Text", kDefaults[tag]);
      std::string expanded = variables.Expand(c.Text("Text"));
      c.Set("Text", mask ? expanded : vars::CollapseBackslashes(expanded));
    }
  }
}

// Each of these controls follows the same rule: a defined value is used first if its folder
// exists, then a tag of 1 overrides it with a target-based folder.
void DialogForm::PrepareFolderControl(Control& c, const std::string& t) {
  DialogServices& services = pool_.services();
  vars::VariableStore& variables = services.variables;
  const std::string hint = c.hint();
  const bool defined = !hint.empty() && variables.ReferenceValue(hint) != "$KVORNX$";
  const std::string value = defined ? variables.ReferenceValueOrEmpty(hint) : std::string();
  const bool t_exists = services.files.DirectoryExists(t);
  // t_parent is the folder that contains the target folder; it is used when the target itself does
  // not exist.
  const std::string t_parent = platform::ExtractFilePath(platform::ExcludeTrailingBackslash(t));
  const int64_t tag = c.tag();
  auto exists = [&](const std::string& folder) { return !folder.empty() && services.files.DirectoryExists(folder); };

  if (c.Is(ControlClass::kPtShellList)) {
    Install(c, Event::kChange, Handler::kPTShellList1Change);
    // A shell list shows the folder that contains the value, not the value itself.
    if (defined && exists(platform::ExtractFilePath(value))) c.Set("Path", platform::ExtractFilePath(value));
    if (tag == 1 && t_exists) c.Set("Path", t);
  } else if (c.Is(ControlClass::kDirectoryListBox) || c.Is(ControlClass::kPtShellTree)) {
    bool tree = c.Is(ControlClass::kPtShellTree);
    Install(c, Event::kChange, tree ? Handler::kPTShellTree1Change : Handler::kDirectoryListBox1Change);
    const char* property = tree ? "Path" : "Directory";
    if (defined && exists(value)) c.Set(property, value);
    if (tag == 1) {
      if (t_exists) c.Set(property, t);
      else if (exists(t_parent)) c.Set(property, t_parent);
    }
  } else if (c.Is(ControlClass::kDriveComboBox)) {
    Install(c, Event::kChange, Handler::kDriveComboBox1Change);
    // Only the value's first character is used, and only if its root exists: "D:\Games" is checked
    // as "D:\" and sets Drive to "D".
    if (defined && !value.empty() && exists(value.substr(0, 1) + ":\\")) c.Set("Drive", value.substr(0, 1));
    if (tag == 1 && t_exists && !t.empty()) c.Set("Drive", t.substr(0, 1));
  } else if (c.Is(ControlClass::kPtShellCombo)) {
    Install(c, Event::kChange, Handler::kPTShellCombo1Change);
    if (defined && exists(value)) c.Set("Path", value);
    if (tag == 1 && t_exists && !t.empty()) c.Set("Path", t.substr(0, 1));
  }
}

// A memo is read-only exactly when it has no hint, and only bound memos get a Change handler. The
// order matters: a bound, defined value replaces the restored lines; an unbound memo expands its
// design lines; then a tag of 1 or 2 loads the content file over either.
void DialogForm::PrepareMemo(Control& memo, Handler change_handler) {
  DialogServices& services = pool_.services();
  vars::VariableStore& variables = services.variables;
  ResetToTemplate(memo, "Lines");
  const std::string hint = memo.hint();
  const bool bound = !hint.empty();
  memo.SetBool("ReadOnly", !bound);
  if (bound) Install(memo, Event::kChange, change_handler);
  const int64_t tag = memo.tag();
  if ((tag == 1 || tag == 2) && memo.Int("MaxLength") < kContentMaxLength) memo.SetInt("MaxLength", kContentMaxLength);
  if (bound) {
    if (variables.ReferenceValue(hint) != "$KVORNX$")
      memo.Set("Lines", vars::DecodeNewlines(vars::CollapseBackslashes(variables.ReferenceValueOrEmpty(hint))));
  } else {
    memo.Set("Lines", vars::DecodeNewlines(variables.Expand(memo.Text("Lines"))));
  }
  if (tag == 1 || tag == 2) LoadContentFile(memo);
  // The first read-only memo (and rich edit) of the dialog tells when the user has seen its end.
  model::Control*& watch = memo.Is(ControlClass::kRichEdit) ? rich_edit_watch_ : memo_watch_;
  if (memo.Bool("ReadOnly") && !watch) watch = &memo;
  // A memo without a vertical scroll bar shows its end at once; one with a scroll bar learns it
  // from the window, which reports the scroll state when it shows the memo and as it scrolls.
  std::string scroll_bars = memo.Text("ScrollBars");
  if (watch == &memo && scroll_bars != "ssVertical" && scroll_bars != "ssBoth") memo.SetInt("MaxLength", kScrolledToEnd);
}

// With language L, find tries "readme.L.txt" in the support folder, then "readme.txt" (the stem
// without its final dot), and otherwise answers nullopt.
void DialogForm::LoadContentFile(Control& control) {
  DialogServices& services = pool_.services();
  const std::string& folder = pool_.support_folder();
  const std::string language = services.localization.current_language();
  auto find = [&](const std::string& stem, const std::string& extension) -> std::optional<std::string> {
    std::string localized = folder + stem + language + extension;
    if (services.files.FileExists(localized)) return localized;
    std::string plain = folder + stem.substr(0, stem.size() - 1) + extension;
    if (services.files.FileExists(plain)) return plain;
    return std::nullopt;
  };
  const int64_t tag = control.tag();
  const std::string& L = language;
  std::optional<std::string> file;
  std::string placeholder;
  // A memo or rich edit tagged 1 shows the readme; any other tag that reaches here (2, from
  // PrepareMemo) shows the license.
  if (control.Is(ControlClass::kMemo)) {
    std::string stem = tag == 1 ? "readme." : "license.";
    file = find(stem, ".txt");
    placeholder = "Add a " + stem + L + ".txt or " + stem.substr(0, stem.size() - 1) +
                  ".txt file to your project as a support file/creative to display it here.";
  } else if (control.Is(ControlClass::kRichEdit)) {
    std::string stem = tag == 1 ? "readme." : "license.";
    std::string plain = stem.substr(0, stem.size() - 1);
    // The order is the localized .rtf, the plain .rtf, the localized .txt, then the plain .txt;
    // the first file that exists wins.
    file = find(stem, ".rtf");
    if (!file) file = find(stem, ".txt");
    placeholder = "Add a " + stem + L + ".rtf or " + plain + ".rtf, or " + stem + L + ".txt or " + plain +
                  ".txt file to your project as a support file/creative to display it here.";
  } else if (control.Is(ControlClass::kHtmlViewer)) {
    file = find("index.", ".htm");
    placeholder = "Add an index.htm file to your project to display it here, along with any other additional "
                  "support/linked files.";
  } else if (control.Is(ControlClass::kFlashFrame)) {
    // Flash frames are finished inside this branch. The movie is set only when a renderer exists
    // and can play the file; otherwise the caption shows message 112.
    file = find("movie.", ".swf");
    platform::Renderer* renderer = services.renderer;
    if (!file) control.Set("Caption", "Add a movie.swf file to your project to display it here.");
    else if (renderer && renderer->CanPlayMovie(*file)) control.Set("Movie", *file);
    else control.Set("Caption", services.messages.Get(112));
    return;
  }
  if (!file) {
    // The placeholder goes into Lines when the control has that property, and into Caption
    // otherwise.
    control.Set(control.KindOf("Lines") ? "Lines" : "Caption", placeholder);
    return;
  }
  if (control.Is(ControlClass::kHtmlViewer)) {
    // The viewer loads the page itself, with the files it links to.
    control.Set("CurrentFile", *file);
    return;
  }
  // A failed read leaves Lines empty. A rich edit is switched to plain text unless the file name
  // ends in ".rtf", compared in lower case.
  std::optional<std::string> text = platform::ReadWholeFile(services.files, *file);
  control.Set("Lines", text.value_or(""));
  if (control.Is(ControlClass::kRichEdit)) control.SetBool("PlainText", !platform::LowerCase(*file).ends_with(".rtf"));
}

void DialogForm::FillComponentTree(Control& tree) {
  // The component tree replaces every node, all of them expanded, and the first top-level node is
  // selected; an empty tree gets no selection.
  tree.nodes() = pool_.services().components.Tree();
  auto expand_all = [](auto& self, std::vector<platform::TreeNode>& nodes) -> void {
    for (platform::TreeNode& node : nodes) {
      node.expanded = true;
      self(self, node.children);
    }
  };
  expand_all(expand_all, tree.nodes());
  tree.SelectNode(tree.nodes().empty() ? std::nullopt : std::optional<platform::NodePath>(platform::NodePath{0}));
}

// The items and their check states are copied from the component list by index, replacing whatever
// the list held.
void DialogForm::FillComponentList(Control& list) {
  std::vector<ChoiceItem> choices = pool_.services().components.List();
  std::vector<std::string> items;
  for (const ChoiceItem& choice : choices) items.push_back(choice.text);
  list.SetItems(std::move(items));
  for (size_t i = 0; i < choices.size(); ++i) list.SetChecked(i, choices[i].checked);
}

// Every event of every control loses its handler. Tree views become read-only, flash movies are
// cleared and the watch pointers reset, and then labels and rules are applied to the detached
// state.
void DialogForm::Detach() {
  for (Control* control : WorkList()) {
    for (size_t event = 0; event < model::kEventCount; ++event)
      control->SetHandler(static_cast<Event>(event), static_cast<model::HandlerId>(Handler::kNone));
    if (control->Is(ControlClass::kTreeView)) control->SetBool("ReadOnly", true);
    if (control->Is(ControlClass::kFlashFrame)) control->Set("Movie", "");
  }
  memo_watch_ = rich_edit_watch_ = nullptr;
  RefreshInformationLabels();
  ApplyRules();
}

// The preparing flag is set while controls are written and restored to its previous value at the
// end, so a call made during preparation leaves it set.
void DialogForm::RefreshBoundControls() {
  DialogServices& services = pool_.services();
  const bool was_preparing = pool_.preparing;
  pool_.preparing = true;
  for (Control* c : model_.components()) {
    // Only controls tagged 100 are refreshed. Each one reads the variable named by its hint
    // through ExpandPath.
    if (c->tag() != 100) continue;
    std::string v = services.variables.ExpandPath(services.variables.GetVariable(c->hint()));
    if (c->Is(ControlClass::kEdit) || c->Is(ControlClass::kMaskEdit)) {
      c->Set("Text", v);
    } else if (c->Is(ControlClass::kFileListBox)) {
      // An existing file sets both the directory and the file name; an existing folder sets only
      // the directory. Anything else leaves the control as it was.
      if (services.files.FileExists(v)) {
        c->Set("Directory", platform::ExtractFilePath(v));
        c->Set("FileName", v);
      } else if (services.files.DirectoryExists(v)) {
        c->Set("Directory", v);
      }
    } else if (c->Is(ControlClass::kDirectoryListBox)) {
      if (services.files.DirectoryExists(v)) c->Set("Directory", v);
    } else if (c->Is(ControlClass::kDriveComboBox)) {
      if (!v.empty() && services.files.DirectoryExists(v.substr(0, 1) + ":\\")) c->Set("Drive", v.substr(0, 1));
    } else if (c->Is(ControlClass::kPtShellTree) || c->Is(ControlClass::kPtShellList) ||
               c->Is(ControlClass::kPtShellCombo)) {
      if (services.files.DirectoryExists(v)) c->Set("Path", v);
    }
  }
  pool_.preparing = was_preparing;
}

}  // namespace quillset::ui
