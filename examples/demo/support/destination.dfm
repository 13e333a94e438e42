object Destination: TPoolTemplate
  Left = 0
  Top = 0
  BorderIcons = [biSystemMenu]
  BorderStyle = bsDialog
  Caption = 'Destination Folder'
  ClientHeight = 313
  ClientWidth = 497
  Color = clBtnFace
  Font.Height = -11
  Font.Name = 'MS Sans Serif'
  Position = poScreenCenter
  object pnlBanner: TPanel
    Left = 0
    Top = 0
    Width = 497
    Height = 58
    BevelOuter = bvNone
    Color = clWhite
    ParentColor = False
    TabOrder = 20
    object lblTitle: TLabel
      Left = 16
      Top = 10
      Width = 400
      Height = 16
      Caption = 'Destination Folder'
      Font.Height = -13
      Font.Style = [fsBold]
      ParentFont = False
    end
    object lblSubtitle: TLabel
      Left = 32
      Top = 30
      Width = 400
      Height = 13
      Caption = 'Choose the folder $TITLE$ is installed to.'
    end
  end
  object bvlBanner: TBevel
    Left = 0
    Top = 58
    Width = 497
    Height = 2
    Shape = bsTopLine
  end
  object lblFolder: TLabel
    Left = 16
    Top = 80
    Width = 300
    Height = 13
    Caption = '&Install $TITLE$ to:'
    FocusControl = edtTarget
  end
  object edtTarget: TEdit
    Tag = 2
    Left = 16
    Top = 98
    Width = 380
    Height = 21
    Hint = 'TARGETDIR'
    TabOrder = 0
  end
  object btnBrowse: TButton
    Tag = 4
    Left = 406
    Top = 97
    Width = 75
    Height = 23
    Caption = 'B&rowse...'
    TabOrder = 1
  end
  object txtRequired: TStaticText
    Tag = 4
    Left = 16
    Top = 140
    Width = 300
    Height = 17
    AutoSize = False
  end
  object txtFree: TStaticText
    Tag = 5
    Left = 16
    Top = 160
    Width = 300
    Height = 17
    AutoSize = False
  end
  object bvlButtons: TBevel
    Left = 0
    Top = 266
    Width = 497
    Height = 2
    Shape = bsTopLine
  end
  object btnBack: TButton
    Tag = 2
    Left = 248
    Top = 280
    Width = 75
    Height = 23
    Caption = '< &Back'
    Enabled = True
    TabOrder = 11
  end
  object btnNext: TButton
    Tag = 1
    Left = 328
    Top = 280
    Width = 75
    Height = 23
    Caption = '&Next >'
    Default = True
    TabOrder = 10
  end
  object btnCancel: TButton
    Tag = 3
    Left = 416
    Top = 280
    Width = 75
    Height = 23
    Caption = 'Cancel'
    Cancel = True
    TabOrder = 12
  end
end
