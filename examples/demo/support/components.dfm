object Components: TPoolTemplate
  Left = 0
  Top = 0
  BorderIcons = [biSystemMenu]
  BorderStyle = bsDialog
  Caption = 'Select Features'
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
      Caption = 'Select Features'
      Font.Height = -13
      Font.Style = [fsBold]
      ParentFont = False
    end
    object lblSubtitle: TLabel
      Left = 32
      Top = 30
      Width = 400
      Height = 13
      Caption = 'Choose the parts of $TITLE$ to install.'
    end
  end
  object bvlBanner: TBevel
    Left = 0
    Top = 58
    Width = 497
    Height = 2
    Shape = bsTopLine
  end
  object tvFeatures: TTreeView
    Tag = 1
    Left = 16
    Top = 72
    Width = 240
    Height = 180
    TabOrder = 0
  end
  object txtDescription: TStaticText
    Tag = 2
    Left = 272
    Top = 72
    Width = 209
    Height = 60
    AutoSize = False
    Caption = 'Select a feature to see its description.'
  end
  object txtSize: TStaticText
    Tag = 3
    Left = 272
    Top = 140
    Width = 209
    Height = 17
    AutoSize = False
  end
  object txtRequired: TStaticText
    Tag = 4
    Left = 272
    Top = 200
    Width = 209
    Height = 17
    AutoSize = False
  end
  object txtFree: TStaticText
    Tag = 5
    Left = 272
    Top = 220
    Width = 209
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
