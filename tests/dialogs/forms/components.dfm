object Components: TPoolTemplate
  BorderStyle = bsDialog
  Caption = 'Select Features'
  ClientHeight = 313
  ClientWidth = 497
  object tvFeatures: TTreeView
    Tag = 1
    Left = 8
    Top = 8
    Width = 261
    Height = 221
    TabOrder = 0
  end
  object txtDescription: TStaticText
    Tag = 2
    Left = 272
    Top = 8
    Width = 193
    Height = 60
    Caption = 'Select a feature to see its description.'
  end
  object txtSize: TStaticText
    Tag = 3
    Left = 272
    Top = 72
    Width = 193
    Height = 17
  end
  object txtRequired: TStaticText
    Tag = 4
    Left = 272
    Top = 96
    Width = 193
    Height = 17
  end
  object txtFree: TStaticText
    Tag = 5
    Left = 272
    Top = 120
    Width = 193
    Height = 17
  end
  object txtRemaining: TStaticText
    Tag = 6
    Left = 272
    Top = 144
    Width = 193
    Height = 17
  end
  object btnBack: TButton
    Tag = 2
    Left = 248
    Top = 280
    Width = 75
    Height = 23
    Caption = '< &Back'
    TabOrder = 2
  end
  object btnNext: TButton
    Tag = 1
    Left = 328
    Top = 280
    Width = 75
    Height = 23
    Caption = '&Next >'
    TabOrder = 1
  end
end
