object Progress: TPoolTemplate
  Left = 312
  Top = 233
  BorderIcons = []
  BorderStyle = bsDialog
  Caption = 'Installing $TITLE$'
  ClientHeight = 177
  ClientWidth = 449
  Color = clBtnFace
  Font.Charset = DEFAULT_CHARSET
  Font.Color = clWindowText
  Font.Height = -11
  Font.Name = 'MS Sans Serif'
  Font.Style = []
  OldCreateOrder = False
  Position = poScreenCenter
  PixelsPerInch = 96
  TextHeight = 13
  object aniCopy: TAnimate
    Left = 16
    Top = 8
    Width = 272
    Height = 60
    CommonAVI = aviCopyFiles
    StopFrame = 34
  end
  object txtStatus: TStaticText
    Tag = 1
    Left = 16
    Top = 76
    Width = 417
    Height = 17
    AutoSize = False
    Caption = 'Please wait while $TITLE$ is installed...'
    TabOrder = 0
  end
  object pbMain: TProgressBar
    Tag = 1
    Left = 16
    Top = 100
    Width = 417
    Height = 17
    Min = 0
    Max = 100
    Smooth = True
    Step = 1
    TabOrder = 1
  end
  object gauDownload: TGauge
    Tag = 100
    Left = 16
    Top = 124
    Width = 329
    Height = 17
    Hint = 'DOWNLOADPROGRESS'
    ForeColor = clNavy
    Progress = 0
  end
  object btnCancel: TButton
    Tag = 3
    Left = 358
    Top = 144
    Width = 75
    Height = 23
    Cancel = True
    Caption = 'Cancel'
    TabOrder = 2
  end
  object tbSpeed: TTrackBar
    Left = 16
    Top = 146
    Width = 150
    Height = 25
    Hint = 'THROTTLE'
    Max = 4
    PageSize = 1
    Position = 2
    TabOrder = 3
    ThumbLength = 14
  end
end
