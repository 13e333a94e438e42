object Values: TPoolTemplate
  Left = -11
  Color = $00FF00FF
  Big = 9223372036854775807
  Ratio = 1.5
  Tiny = -2.5E-3
  Scale = 0.25s
  Price = 123456c
  Stamp = 40000.5d
  Caption = 'It''s'#13#10'here' +
    ' and there'
  Quote = 'It'#8217's'
  Smile = #55357#56832
  Font.Style = [fsBold, fsItalic]
  Anchors = []
  Default = true
  Popup = nil
  Empty = Null
  DataSource = Form2.Source1
  Items.Strings = (
    'one'
    ''
    #9'three')
  Nested = (1 (2.5 (x)) [a] {00FF})
  Picture.Data = {
    0A0B0C0D
    0E0F}
  Columns = <
    item
      Caption = 'Name'
      Width = 120
    end
    item [3]
      Sub = <item [-1] end>
    end>
  object Panel1: TPanel
    object Label1: TLabel
      Caption = 'Inner'
    end
  end
end
