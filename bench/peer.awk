# The peer of the throughput benchmark: the same job done the way a user
# would do it in awk. Skips the header by its marker lines, then prints every
# value with 15 significant digits, a decimal comma and a four-digit exponent,
# each followed by ";", and ends a row with CR LF after every columnCount values.
BEGIN { RS = "\r?\n"; ORS = ""; phase = 1; columns = 0; n = 0 }
phase == 1 { if (index($0, "X ...") > 0) phase = 2; next }
phase == 2 { columns++; if (length($0) == 0) phase = 3; next }
phase == 3 {
  if (index($0, "X") > 0) {
    phase = 4
    extra = (columns > 5) + (columns > 9) + (columns > 13) + (columns > 17) + (columns > 21)
  }
  next
}
phase == 4 && extra > 0 { extra--; next }
{
  for (i = 1; i <= NF; i++) {
    text = sprintf("%.14E", $i)
    split(text, part, "E")
    mantissa = part[1]
    sub(/\./, ",", mantissa)
    if (substr(mantissa, 1, 1) != "-") mantissa = " " mantissa
    e = part[2] + 0
    printf "%sE%s%04d;", mantissa, (e < 0 ? "-" : "+"), (e < 0 ? -e : e)
    if (++n == columns) { printf "\r\n"; n = 0 }
  }
}
