"""Typed use: mypy, reading the installed package's stub, accepts a correct front end and finds each
misuse on the line that makes it (lines marked "# E")."""
import os
import subprocess
import sys

GOOD = '''
import tarnel


class H(tarnel.Handler):
    def OnRspISSTOCKINIT(self, ok: bool, platform: int, error_text: "str | None") -> None:
        print(ok, platform, error_text)

    def OnRspS13_QryTWAPOrder(self, row, ok, platform, error_text, last) -> None:
        if row is not None:
            print(row.text_1.upper(), row.real_1 + 1.0, row.int_1 + 1)


client = tarnel.Client(H())
code: int = client.start("127.0.0.1", 7001, 7002, "u")
connected: bool = client.wait_connected(1.0)
client.ReqCV_ISSTOCKINIT(platform=7)
order = tarnel.S13TwapOrderRecord(text_1="k1", real_1=1.5, flag_1="B")
client.ReqCV_S13_AddTWAPOrder("t", order, 7)
client.ReqCV_S13_AddTWAPOrder(tag="t", order={"text_1": "k"}, platform=7)
client.ReqCV_G_AddSpotBasket("b", [tarnel.SpotBasketRow(row_key_a="1")], 1, 7)
print(tarnel.__version__, tarnel.describe(code))


async def main() -> None:
    a = tarnel.AsyncClient(H(), max_events=10)
    events = a.events()
    if await a.wait_connected(1.0):
        async for e in events:
            print(e.name, e.args, a.dropped_events)
'''

BAD = '''
import tarnel

client = tarnel.Client(None)
client.ReqCV_ISSTOCKINIT("7")  # E
client.ReqCV_ISSTOCKINIT(platfrom=7)  # E
client.ReqCV_S13_QryTWAPOrder("t")  # E
tarnel.S13TwapOrderRecord(price=1.0)  # E
client.ReqCV_S13_AddTWAPOrder("t", tarnel.S17TwapOrderRecord(), 7)  # E
x: str = tarnel.S13TwapOrderRecord().int_1  # E
client.ReqCV_NoSuchRequest(1)  # E


class H(tarnel.Handler):
    def OnRspISSTOCKINIT(self, ok: bool) -> None:  # E
        pass
'''


def mypy(tmp_path, name, text):
    path = tmp_path / name
    path.write_text(text)
    result = subprocess.run([sys.executable, "-m", "mypy", "--no-error-summary", "--no-incremental",
                             "--cache-dir", os.devnull, str(path)], cwd=tmp_path, stdout=subprocess.PIPE,
                            stderr=subprocess.PIPE, text=True, timeout=300)
    errors = [line for line in result.stdout.splitlines() if ": error: " in line]
    return result, {int(line.split(":")[1]) for line in errors}


def test_mypy_accepts_a_correct_front_end(tmp_path):
    result, lines = mypy(tmp_path, "good.py", GOOD)
    assert (result.returncode, lines) == (0, set()), result.stdout + result.stderr


def test_mypy_finds_each_misuse_on_its_line(tmp_path):
    result, lines = mypy(tmp_path, "bad.py", BAD)
    marked = {i for i, line in enumerate(BAD.splitlines(), 1) if line.endswith("# E")}
    assert lines == marked, result.stdout + result.stderr
