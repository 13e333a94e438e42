object Welcome: TPoolTemplate
  Left = 300
  Top = 200
  BorderStyle = bsDialog
  Caption = 'Welcome to $TITLE$'
  ClientHeight = 313
  ClientWidth = 497
  object lblWelcome: TLabel
    Left = 176
    Top = 16
    Width = 305
    Height = 41
    Caption = 'The wizard installs $TITLE$ on this computer.'
  end
  object btnBack: TButton
    Tag = 2
    Left = 248
    Top = 280
    Width = 75
    Height = 23
    Caption = '< &Back'
    Enabled = False
    TabOrder = 1
  end
  object btnNext: TButton
    Tag = 1
    Left = 328
    Top = 280
    Width = 75
    Height = 23
    Caption = '&Next >'
    TabOrder = 0
  end
  object btnCancel: TButton
    Tag = 3
    Left = 416
    Top = 280
    Width = 75
    Height = 23
    Caption = 'Cancel'
    TabOrder = 2
  end
  object cmpFormDesigner: TRFDesigner
    Left = 8
    Top = 8
  end
end
