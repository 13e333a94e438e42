// Which components a dialog definition may hold. The dialog form registers 39 control classes
// for streaming; any other class below the top object is refused, as the class library refuses
// a class it cannot find. The top object is the dialog form itself, of whatever class the
// designer named it. The authoring tool leaves its own designer component, named
// "cmpFormDesigner", in the file: it is no control of the dialog and is dropped with everything
// below it, whatever its class. Class and component names compare without regard to case.
#pragma once

#include <array>
#include <string_view>

namespace quillset::ui::forms {

// The registered classes, in their order of registration.
inline constexpr std::array<std::string_view, 39> kRegisteredClasses = {
    "TLabel",         "TEdit",         "TMemo",         "TButton",           "TRzCheckBox",
    "TRzRadioButton", "TListBox",      "TComboBox",     "TGroupBox",         "TPanel",
    "TBitBtn",        "TSpeedButton",  "TMaskEdit",     "TImage",            "TShape",
    "TBevel",         "TStaticText",   "TGauge",        "TPageControl",      "TTabSheet",
    "TRichEdit",      "TTrackBar",     "TProgressBar",  "TUpDown",           "TAnimate",
    "TCheckListBox",  "TTreeView",     "THTMLViewer",   "TFileListBox",      "TDirectoryListBox",
    "TDriveComboBox", "TFilterComboBox", "TPTShellTree", "TPTShellList",     "TPTShellCombo",
    "TFlashFrame",    "TRzFormShape",  "TRzBmpButton",  "TVistaGlass",
};

bool IsRegisteredClass(std::string_view class_name);
bool IsDesignerComponent(std::string_view component_name);

}  // namespace quillset::ui::forms
