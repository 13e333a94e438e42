// Scripts whose "Display Dialog" statements show designed dialogs, drawn by the headless
// renderer: the test writes the dialog files into the support folder, the dialogs are loaded as
// start-up loads them, and the script runs through the statement loop while the test plays the
// user with the renderer's queued actions.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/engine/engine_fixture.h"
#include "tests/support/setup_fixture.h"
#include "tests/support/ui/headless_renderer.h"

namespace quillset::testing {

class DialogTest : public ::testing::Test {
 protected:
  static constexpr const char* kSupport = "C:\\support\\";

  DialogTest();

  // <support>\<name>.dfm: the text given, or else tests/dialogs/forms/<name>.dfm.
  void AddDialog(const std::string& name, const std::string& text = {});
  // The dialog's rules file beside it.
  void AddRules(const std::string& name, const std::string& rules);
  // Loads the script and gives every enabled "Display Dialog" its own form, keyed by its
  // statement number.
  void Load(const std::vector<Statement>& statements);
  // Runs the loaded script through the statement loop; a run-time error fails the test.
  void RunLoaded();
  void Run(const std::vector<Statement>& statements) {
    Load(statements);
    RunLoaded();
  }

  std::string Var(const std::string& name) const { return fixture.Var(name); }
  // A property of a control (or of the form) in the window shown now; "<none>" when the
  // control has no such property.
  std::string Shown(const std::string& control, const std::string& property) const;
  // Folders of drive C: the test needs to exist.
  void MakeFolders(const std::vector<std::string>& relative);

  HeadlessRenderer renderer;
  EngineFixture fixture{&renderer};
  engine::Engine& engine = fixture.engine;
};

}  // namespace quillset::testing
