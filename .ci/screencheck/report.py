"""The one way every check reports: a line "PASS: what (detail)" or "FAIL: what (detail)", and
an exit status of 1 once anything failed."""


class Report:
    def __init__(self):
        self.failed = False

    def check(self, ok, what, detail):
        print(f"{'PASS' if ok else 'FAIL'}: {what} ({detail})")
        self.failed |= not ok

    def status(self):
        return 1 if self.failed else 0
