"""The console's bus facts for the build's Python tools, read from the C
header that is their one home (platform/include/platform/bus_facts.h), so
that no number is written twice."""
import ast
import operator
import os
import re

HEADER = os.path.join(os.path.dirname(os.path.abspath(__file__)),
                      "..", "..", "platform", "include", "platform", "bus_facts.h")

# What the header's constants are written with.
_OPERATORS = {ast.Add: operator.add, ast.Sub: operator.sub, ast.Mult: operator.mul,
              ast.LShift: operator.lshift, ast.BitOr: operator.or_}


def _evaluate(text, known):
    def value(node):
        if isinstance(node, ast.Constant) and isinstance(node.value, int):
            return node.value
        if isinstance(node, ast.Name) and node.id in known:
            return known[node.id]
        if isinstance(node, ast.BinOp) and type(node.op) in _OPERATORS:
            return _OPERATORS[type(node.op)](value(node.left), value(node.right))
        raise ValueError("%r is not a constant this reader knows" % text)
    return value(ast.parse(text, mode="eval").body)


def constants(text):
    """The NAME = value entries of the enums in a C header's text."""
    text = re.sub(r"/\*.*?\*/|//[^\n]*", "", text, flags=re.S)
    known = {}
    for body in re.findall(r"\benum\s*\{(.*?)\}", text, flags=re.S):
        for entry in body.split(","):
            if entry.strip():
                name, _, expression = entry.partition("=")
                known[name.strip()] = _evaluate(expression.strip(), known)
    return known


def value(name, header=HEADER):
    with open(header) as f:
        table = constants(f.read())
    if name not in table:
        raise KeyError("%s: no constant %s" % (header, name))
    return table[name]
