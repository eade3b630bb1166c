# The deb822 stanzas of Debian's own archives whose types include "deb", printed again as
# "deb-src" stanzas: what apt-get source needs beside the binary lists.
BEGIN { RS = ""; ORS = "\n\n" }
/(^|\n)Types:[^\n]*[ \t]deb([ \t]|\n|$)/ && /(^|\n)URIs:[^\n]*debian/ {
  n = split($0, lines, "\n")
  out = ""
  for (i = 1; i <= n; i++) {
    if (lines[i] ~ /^#/) continue
    if (lines[i] ~ /^Types:/) lines[i] = "Types: deb-src"
    out = out lines[i] "\n"
  }
  printf "%s\n", out
}
