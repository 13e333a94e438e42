object Welcome: TPoolTemplate
  Left = 331
  Top = 210
  BorderStyle = bsDialog
  Caption = 'Welcome to $TITLE$'
  ClientHeight = 313
  ClientWidth = 497
  Color = clWindow
  Font.Charset = DEFAULT_CHARSET
  Font.Color = clWindowText
  Font.Height = -11
  Font.Name = 'MS Sans Serif'
  Font.Style = []
  OldCreateOrder = False
  Position = poScreenCenter
  PixelsPerInch = 96
  TextHeight = 13
  object Image1: TImage
    Left = 0
    Top = 0
    Width = 164
    Height = 313
    Align = alLeft
    Picture.Data = {
      07544269746D617046000000424D460000000000000036000000280000000200
      000002000000010018000000000010000000130B0000130B0000000000000000
      0000FFFFFF0000FF000000FF00FF00000000}
    Stretch = True
  end
  object Label1: TLabel
    Left = 176
    Top = 16
    Width = 305
    Height = 41
    AutoSize = False
    Caption = 'Welcome to the $TITLE$ Setup Wizard'
    Font.Charset = DEFAULT_CHARSET
    Font.Color = clWindowText
    Font.Height = -16
    Font.Name = 'Verdana'
    Font.Style = [fsBold]
    ParentFont = False
    Transparent = True
    WordWrap = True
  end
  object Label2: TLabel
    Left = 176
    Top = 72
    Width = 305
    Height = 89
    AutoSize = False
    Caption = 
      'The Setup Wizard will install $TITLE$ on your computer. To continue,' +
      ' click Next.'#13#10#13#10'It is recommended that you close all other ap' +
      'plications before you continue.'
    Transparent = True
    WordWrap = True
  end
  object Bevel1: TBevel
    Left = 0
    Top = 264
    Width = 497
    Height = 2
    Align = alBottom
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
    TabOrder = 1
  end
  object btnNext: TButton
    Tag = 1
    Left = 328
    Top = 280
    Width = 75
    Height = 23
    Caption = '&Next >'
    Default = True
    TabOrder = 0
  end
  object btnCancel: TButton
    Tag = 3
    Left = 416
    Top = 280
    Width = 75
    Height = 23
    Cancel = True
    Caption = 'Cancel'
    TabOrder = 2
  end
  object cmpFormDesigner: TRFDesigner
    Left = 8
    Top = 8
    GridSize = 8
    ShowGrid = True
  end
end
