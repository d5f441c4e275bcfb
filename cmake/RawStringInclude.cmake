# cmake -DIN=file -DOUT=file.inc -P RawStringInclude.cmake: the file's text as a C++ raw string literal,
# to be included where a string literal stands.
file(READ ${IN} text)
file(WRITE ${OUT} "R\"orvant_text(${text})orvant_text\"\n")
