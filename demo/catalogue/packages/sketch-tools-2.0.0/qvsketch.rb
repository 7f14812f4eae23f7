# QELVO sketch tools 2.0.0
require "sketchup.rb"
require "extensions.rb"

extension = SketchupExtension.new("QELVO Sketch Tools", "qvsketch/main")
extension.version = "2.0.0"
Sketchup.register_extension(extension, true)
