object Progress: TPoolTemplate
  Left = 0
  Top = 0
  BorderIcons = [biSystemMenu]
  BorderStyle = bsDialog
  Caption = 'Installing $TITLE$'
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
      Caption = 'Installing $TITLE$'
      Font.Height = -13
      Font.Style = [fsBold]
      ParentFont = False
    end
    object lblSubtitle: TLabel
      Left = 32
      Top = 30
      Width = 400
      Height = 13
      Caption = 'Please wait while the wizard installs $TITLE$.'
    end
  end
  object bvlBanner: TBevel
    Left = 0
    Top = 58
    Width = 497
    Height = 2
    Shape = bsTopLine
  end
  object txtStatus: TStaticText
    Tag = 1
    Left = 16
    Top = 96
    Width = 465
    Height = 17
    AutoSize = False
    Caption = 'Preparing...'
  end
  object pbMain: TProgressBar
    Tag = 1
    Left = 16
    Top = 120
    Width = 465
    Height = 17
    TabOrder = 0
  end
  object bvlButtons: TBevel
    Left = 0
    Top = 266
    Width = 497
    Height = 2
    Shape = bsTopLine
  end
  object btnCancel: TButton
    Tag = 3
    Left = 416
    Top = 280
    Width = 75
    Height = 23
    Caption = 'Cancel'
    Cancel = True
    TabOrder = 1
  end
end
