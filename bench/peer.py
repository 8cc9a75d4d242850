# The Python peer of the throughput benchmark: the same job done the way a
# user would do it in a plain script. Skips the header by its marker lines,
# then prints every value with 15 significant digits, a decimal comma and a
# four-digit exponent, each followed by ";", and ends a row with CR LF after
# every columnCount values.
#
#   python3 peer.py LISTING > TABLE
import sys


def cell(token):
    mantissa, exponent = ("%.14E" % float(token)).split("E")
    mantissa = mantissa.replace(".", ",")
    if mantissa[0] != "-":
        mantissa = " " + mantissa
    e = int(exponent)
    return "%sE%s%04d;" % (mantissa, "-" if e < 0 else "+", abs(e))


def main():
    out = sys.stdout
    with open(sys.argv[1], "r", encoding="latin-1", newline="") as listing:
        lines = iter(listing)
        columns = 0
        for line in lines:
            if "X ..." in line:
                break
        for line in lines:
            columns += 1
            if line.rstrip("\r\n") == "":
                break
        for line in lines:
            if "X" in line:
                break
        extra = sum(columns > limit for limit in (5, 9, 13, 17, 21))
        for _ in range(extra):
            next(lines, None)
        n = 0
        row = []
        for line in lines:
            for token in line.split():
                row.append(cell(token))
                n += 1
                if n == columns:
                    row.append("\r\n")
                    out.write("".join(row))
                    row = []
                    n = 0
        out.write("".join(row))


main()
