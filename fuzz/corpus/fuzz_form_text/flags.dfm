inherited Page: TPoolTemplate [0]
  Caption = 'Inherited'
  inline Frame1: TPanel [2]
    Left = 8
  end
  INHERITED Button1: TButton [1]
  END
  object TBevel
  end
  object cmpFormDesigner: TRFDesigner
    object Any: TTimer
    end
  end
end
