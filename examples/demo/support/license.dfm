object License: TPoolTemplate
  Left = 0
  Top = 0
  BorderIcons = [biSystemMenu]
  BorderStyle = bsDialog
  Caption = 'License Agreement'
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
      Caption = 'License Agreement'
      Font.Height = -13
      Font.Style = [fsBold]
      ParentFont = False
    end
    object lblSubtitle: TLabel
      Left = 32
      Top = 30
      Width = 400
      Height = 13
      Caption = 'Please read the license terms before you install $TITLE$.'
    end
  end
  object bvlBanner: TBevel
    Left = 0
    Top = 58
    Width = 497
    Height = 2
    Shape = bsTopLine
  end
  object memLicense: TMemo
    Tag = 2
    Left = 16
    Top = 72
    Width = 465
    Height = 136
    ReadOnly = True
    ScrollBars = ssVertical
    TabOrder = 0
  end
  object rbAccept: TRzRadioButton
    Left = 16
    Top = 216
    Width = 300
    Height = 17
    Hint = 'ACCEPTED'
    Caption = 'I &accept the terms of the license agreement'
    TabOrder = 1
  end
  object rbDecline: TRzRadioButton
    Left = 16
    Top = 238
    Width = 300
    Height = 17
    Hint = 'DECLINED'
    Caption = 'I &do not accept the terms'
    Checked = True
    TabOrder = 2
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
    Enabled = False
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
