# Wraps a CommonJS/UMD script (an npm package's build) as a web global group:
# a function (natives, load) → the script's exports.
#   cmake -DINPUT=<script.js> -DOUTPUT=<group.js> -P wrap_global_group.cmake
file(READ "${INPUT}" body)
file(WRITE "${OUTPUT}" "((natives, load) => {\nconst module = { exports: {} };\n(function (exports, module) {\n")
file(APPEND "${OUTPUT}" "${body}")
file(APPEND "${OUTPUT}" "\n}).call(undefined, module.exports, module);\nreturn module.exports;\n})\n")
