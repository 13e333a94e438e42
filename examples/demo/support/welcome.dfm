object Welcome: TPoolTemplate
  Left = 0
  Top = 0
  BorderIcons = [biSystemMenu]
  BorderStyle = bsDialog
  Caption = 'Welcome to $TITLE$'
  ClientHeight = 313
  ClientWidth = 497
  Color = clBtnFace
  Font.Height = -11
  Font.Name = 'MS Sans Serif'
  Position = poScreenCenter
  object shpStripe: TShape
    Left = 0
    Top = 0
    Width = 164
    Height = 266
    Brush.Color = $007A3D1E
    Pen.Style = psClear
  end
  object lblHeading: TLabel
    Left = 180
    Top = 16
    Width = 300
    Height = 40
    Caption = 'Welcome to the $TITLE$ Setup Wizard'
    Font.Height = -16
    Font.Style = [fsBold]
    ParentFont = False
    WordWrap = True
  end
  object lblWelcome: TLabel
    Left = 180
    Top = 72
    Width = 300
    Height = 80
    WordWrap = True
    Caption = 'The wizard installs $TITLE$ on this computer. Click Next to continue, or Cancel to leave the setup.'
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
    Enabled = False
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
