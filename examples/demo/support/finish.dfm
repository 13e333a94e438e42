object Finish: TPoolTemplate
  Left = 0
  Top = 0
  BorderIcons = [biSystemMenu]
  BorderStyle = bsDialog
  Caption = 'Completing the $TITLE$ Setup'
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
    Caption = 'Completing the $TITLE$ Setup Wizard'
    Font.Height = -16
    Font.Style = [fsBold]
    ParentFont = False
    WordWrap = True
  end
  object lblDone: TLabel
    Left = 180
    Top = 72
    Width = 300
    Height = 60
    WordWrap = True
    Caption = '$TITLE$ is installed. Click Finish to close the wizard.'
  end
  object bvlButtons: TBevel
    Left = 0
    Top = 266
    Width = 497
    Height = 2
    Shape = bsTopLine
  end
  object btnFinish: TButton
    Tag = 1
    Left = 416
    Top = 280
    Width = 75
    Height = 23
    Caption = '&Finish'
    Default = True
    TabOrder = 0
  end
end
