# Reads lines "d HEX" (GBK bytes to decode) and "e HEX" (UTF-8 text to
# encode), HEX being bytes as "D6 D0", and writes, for each, Python's gb18030
# answer in the same form, or "err". "u HEX" (UTF-8 with lone surrogates to
# UTF-16LE) and "w HEX" (UTF-16LE to UTF-8) carry lone surrogates through.
import sys

with open(sys.argv[1]) as cases, open(sys.argv[2], "w") as results:
    for line in cases:
        kind, data = line.rstrip("\n").split(" ", 1)
        raw = bytes.fromhex(data)
        try:
            if kind == "d":
                answer = raw.decode("gb18030").encode("utf-8")
            elif kind == "u":
                answer = raw.decode("utf-8", "surrogatepass").encode("utf-16-le", "surrogatepass")
            elif kind == "w":
                answer = raw.decode("utf-16-le", "surrogatepass").encode("utf-8", "surrogatepass")
            else:
                answer = raw.decode("utf-8").encode("gb18030")
            results.write(" ".join("%02X" % b for b in answer) + "\n")
        except UnicodeError:
            results.write("err\n")
