object Destination: TPoolTemplate
  BorderStyle = bsDialog
  Caption = 'Destination Folder'
  ClientHeight = 313
  ClientWidth = 497
  object edtTarget: TEdit
    Tag = 2
    Left = 16
    Top = 16
    Width = 377
    Height = 21
    Hint = 'TARGETDIR'
    TabOrder = 0
  end
  object dlbData: TDirectoryListBox
    Left = 16
    Top = 48
    Width = 377
    Height = 200
    Hint = 'DATADIR'
    TabOrder = 1
  end
  object btnBack: TButton
    Tag = 2
    Left = 248
    Top = 280
    Width = 75
    Height = 23
    Caption = '< &Back'
    TabOrder = 3
  end
  object btnNext: TButton
    Tag = 1
    Left = 328
    Top = 280
    Width = 75
    Height = 23
    Caption = '&Next >'
    TabOrder = 2
  end
end
