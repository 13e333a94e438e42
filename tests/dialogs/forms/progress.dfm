object Progress: TPoolTemplate
  BorderStyle = bsDialog
  Caption = 'Installing $TITLE$'
  ClientHeight = 177
  ClientWidth = 449
  object lblTitle: TLabel
    Left = 16
    Top = 8
    Caption = 'Installing $TITLE$'
  end
  object txtStatus: TStaticText
    Tag = 1
    Left = 16
    Top = 76
    Caption = 'Please wait'
  end
  object pbMain: TProgressBar
    Tag = 1
    Left = 16
    Top = 100
    Max = 100
  end
  object pbDownload: TProgressBar
    Tag = 100
    Left = 16
    Top = 124
    Hint = 'DOWNLOADPROGRESS'
  end
  object btnCancel: TButton
    Tag = 3
    Left = 358
    Top = 144
    Caption = 'Cancel'
  end
end
