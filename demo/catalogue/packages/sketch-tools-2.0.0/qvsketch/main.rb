# QELVO sketch tools 2.0.0
module QvSketch
  UI.menu("Plugins").add_item("QELVO Sketch Tools") { UI.messagebox("QELVO Sketch Tools 2.0.0") }
end
