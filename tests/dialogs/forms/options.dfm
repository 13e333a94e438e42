object Options: TPoolTemplate
  BorderStyle = bsDialog
  Caption = 'Options'
  ClientHeight = 313
  ClientWidth = 497
  object chkDesktop: TRzCheckBox
    Left = 12
    Top = 12
    Width = 169
    Height = 17
    Hint = 'DESKTOPICON'
    Caption = 'Create a &desktop icon'
    TabOrder = 0
  end
  object rbAllUsers: TRzRadioButton
    Left = 12
    Top = 36
    Width = 193
    Height = 17
    Hint = 'ALLUSERS'
    Caption = '&Anyone who uses this computer'
    Checked = True
    TabOrder = 1
  end
  object rbJustMe: TRzRadioButton
    Left = 12
    Top = 60
    Width = 193
    Height = 17
    Hint = 'JUSTME'
    Caption = 'Only for &me'
    TabOrder = 2
  end
  object cboType: TComboBox
    Left = 12
    Top = 84
    Width = 177
    Height = 21
    Hint = 'SETUPTYPE'
    Style = csDropDownList
    TabOrder = 3
    Items.Strings = (
      'Typical'
      'Complete'
      'Custom')
  end
  object edtSerial: TMaskEdit
    Left = 200
    Top = 84
    Width = 120
    Height = 21
    Hint = 'SERIAL'
    TabOrder = 4
  end
  object edtName: TEdit
    Left = 12
    Top = 112
    Width = 177
    Height = 21
    Hint = 'FULLNAME'
    TabOrder = 5
  end
  object memNotes: TMemo
    Left = 200
    Top = 112
    Width = 280
    Height = 60
    Hint = 'NOTES'
    TabOrder = 6
  end
  object tbLevel: TTrackBar
    Left = 12
    Top = 140
    Width = 150
    Height = 25
    Hint = 'LEVEL'
    Max = 4
    Position = 2
    TabOrder = 7
  end
  object lbLanguages: TListBox
    Left = 12
    Top = 176
    Width = 120
    Height = 60
    Hint = 'LANGUAGES'
    MultiSelect = True
    TabOrder = 8
    Items.Strings = (
      'English'
      'German'
      'French')
  end
  object clbExtras: TCheckListBox
    Left = 140
    Top = 176
    Width = 120
    Height = 60
    Hint = 'EXTRAS'
    TabOrder = 9
    Items.Strings = (
      'Samples'
      'Documentation'
      'Sources')
  end
  object tvStyle: TTreeView
    Left = 268
    Top = 176
    Width = 120
    Height = 90
    Hint = 'STYLE'
    TabOrder = 10
    Items.Data = {
      0200000020000000FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF0000000000000000
      07436C61737369631F000000FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF00000000
      01000000064D6F6465726E1D000000FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF00
      00000000000000044461726B}
  end
  object btnBack: TButton
    Tag = 2
    Left = 248
    Top = 280
    Width = 75
    Height = 23
    Caption = '< &Back'
    TabOrder = 12
  end
  object btnNext: TButton
    Tag = 1
    Left = 328
    Top = 280
    Width = 75
    Height = 23
    Caption = '&Next >'
    TabOrder = 11
  end
end
