object Components: TPoolTemplate
  Left = 255
  Top = 160
  BorderStyle = bsDialog
  Caption = 'Select Features'
  ClientHeight = 313
  ClientWidth = 497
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
  object pgcFeatures: TPageControl
    Left = 8
    Top = 8
    Width = 481
    Height = 257
    ActivePage = tabTree
    TabOrder = 0
    object tabTree: TTabSheet
      Caption = 'Features'
      object tvFeatures: TTreeView
        Tag = 1
        Left = 4
        Top = 4
        Width = 261
        Height = 221
        HideSelection = False
        Indent = 19
        ReadOnly = True
        StateImages = nil
        TabOrder = 0
      end
      object txtDescription: TStaticText
        Tag = 2
        Left = 272
        Top = 4
        Width = 193
        Height = 113
        AutoSize = False
        BorderStyle = sbsSunken
        Caption = 'Select a feature to see its description.'
        TabOrder = 1
      end
      object txtSize: TStaticText
        Tag = 3
        Left = 272
        Top = 124
        Width = 193
        Height = 17
        AutoSize = False
        Caption = ''
        TabOrder = 2
      end
      object txtSpace: TStaticText
        Tag = 6
        Left = 272
        Top = 148
        Width = 193
        Height = 17
        AutoSize = False
        Caption = ''
        TabOrder = 3
      end
    end
    object tabList: TTabSheet
      Caption = 'Extras'
      ImageIndex = 1
      object clbExtras: TCheckListBox
        Left = 4
        Top = 4
        Width = 461
        Height = 137
        Hint = 'EXTRAS'
        ItemHeight = 13
        Items.Strings = (
          'Samples'
          'Documentation'
          'Language packs'#9'(12 MB)'
          'Source code')
        TabOrder = 0
      end
      object memNotes: TMemo
        Left = 4
        Top = 148
        Width = 461
        Height = 77
        Lines.Strings = (
          'The extras can be added later with'
          '"Modify" in the list of installed programs.')
        ReadOnly = True
        ScrollBars = ssVertical
        TabOrder = 1
      end
    end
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
    Default = True
    TabOrder = 1
  end
  object btnCancel: TButton
    Tag = 3
    Left = 416
    Top = 280
    Width = 75
    Height = 23
    Cancel = True
    Caption = 'Cancel'
    TabOrder = 3
  end
end
