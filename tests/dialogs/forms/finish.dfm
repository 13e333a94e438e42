object Finish: TPoolTemplate
  BorderStyle = bsDialog
  Caption = 'Completing the $TITLE$ Setup'
  ClientHeight = 313
  ClientWidth = 497
  object btnBack: TButton
    Tag = 2
    Left = 248
    Top = 280
    Width = 75
    Height = 23
    Caption = '< &Back'
    TabOrder = 1
  end
  object btnFinish: TButton
    Tag = 1
    Left = 328
    Top = 280
    Width = 75
    Height = 23
    Caption = '&Finish'
    TabOrder = 0
  end
end
