object Options: TPoolTemplate
  Left = 298
  Top = 187
  BorderStyle = bsDialog
  Caption = 'Installation Options'
  ClientHeight = 313
  ClientWidth = 497
  Color = clBtnFace
  Font.Charset = DEFAULT_CHARSET
  Font.Color = clWindowText
  Font.Height = -11
  Font.Name = 'Tahoma'
  Font.Style = []
  OldCreateOrder = False
  Position = poScreenCenter
  PixelsPerInch = 96
  TextHeight = 13
  object pnlHeader: TPanel
    Left = 0
    Top = 0
    Width = 497
    Height = 57
    Align = alTop
    BevelOuter = bvNone
    Color = clWindow
    ParentBackground = False
    TabOrder = 0
    object lblTitle: TLabel
      Left = 16
      Top = 8
      Width = 121
      Height = 13
      Caption = 'Installation Options'
      Font.Charset = DEFAULT_CHARSET
      Font.Color = clWindowText
      Font.Height = -11
      Font.Name = 'Tahoma'
      Font.Style = [fsBold]
      ParentFont = False
    end
    object lblSubtitle: TLabel
      Left = 32
      Top = 28
      Width = 287
      Height = 13
      Caption = 'Choose where and how $TITLE$ is installed.'
    end
  end
  object lblFolder: TLabel
    Left = 16
    Top = 72
    Width = 95
    Height = 13
    Caption = '&Destination folder:'
    FocusControl = edtFolder
  end
  object edtFolder: TEdit
    Tag = 2
    Left = 16
    Top = 88
    Width = 377
    Height = 21
    Hint = 'TARGETDIR'
    TabOrder = 1
  end
  object btnBrowse: TSpeedButton
    Tag = 4
    Left = 400
    Top = 87
    Width = 81
    Height = 23
    Caption = 'B&rowse...'
  end
  object grpShortcuts: TGroupBox
    Left = 16
    Top = 120
    Width = 225
    Height = 81
    Caption = ' Shortcuts '
    TabOrder = 2
    object chkDesktop: TRzCheckBox
      Left = 12
      Top = 24
      Width = 169
      Height = 17
      Hint = 'DESKTOPICON'
      Caption = 'Create a &desktop icon'
      State = cbChecked
      TabOrder = 0
    end
    object chkQuickLaunch: TRzCheckBox
      Left = 12
      Top = 48
      Width = 193
      Height = 17
      Hint = '$QUICKLAUNCH$'
      Caption = 'Create a &Quick Launch icon'
      TabOrder = 1
    end
  end
  object grpUsers: TGroupBox
    Left = 256
    Top = 120
    Width = 225
    Height = 81
    Caption = ' Install for '
    TabOrder = 3
    object rbAllUsers: TRzRadioButton
      Left = 12
      Top = 24
      Width = 193
      Height = 17
      Hint = 'ALLUSERS'
      Caption = '&Anyone who uses this computer'
      Checked = True
      TabOrder = 0
      TabStop = True
    end
    object rbJustMe: TRzRadioButton
      Left = 12
      Top = 48
      Width = 193
      Height = 17
      Hint = 'JUSTME'
      Caption = 'Only for &me ($USERNAME$)'
      TabOrder = 1
    end
  end
  object lblType: TLabel
    Left = 16
    Top = 216
    Width = 27
    Height = 13
    Caption = 'T&ype:'
  end
  object cboType: TComboBox
    Left = 64
    Top = 212
    Width = 177
    Height = 21
    Hint = 'SETUPTYPE'
    Style = csDropDownList
    ItemHeight = 13
    TabOrder = 4
    Items.Strings = (
      'Typical'
      'Complete'
      'Custom')
  end
  object edtSerial: TMaskEdit
    Left = 256
    Top = 212
    Width = 225
    Height = 21
    Hint = 'SERIAL'
    EditMask = '>AAAAA-AAAAA-AAAAA;1;_'
    MaxLength = 17
    TabOrder = 5
    Text = '     -     -     '
  end
  object btnBack: TButton
    Tag = 2
    Left = 248
    Top = 280
    Width = 75
    Height = 23
    Caption = '< &Back'
    TabOrder = 7
  end
  object btnNext: TButton
    Tag = 1
    Left = 328
    Top = 280
    Width = 75
    Height = 23
    Caption = '&Next >'
    Default = True
    TabOrder = 6
  end
  object btnCancel: TButton
    Tag = 3
    Left = 416
    Top = 280
    Width = 75
    Height = 23
    Cancel = True
    Caption = 'Cancel'
    TabOrder = 8
  end
end
