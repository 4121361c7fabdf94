#!/usr/bin/env python3
"""Validates a SARIF log against a JSON schema and checks that every result's
ruleIndex names the rule of its ruleId. Prints each problem; exit 1 if any."""
import json
import sys

import jsonschema


def main(schema_path, log_path):
    with open(schema_path, encoding="utf-8") as f:
        schema = json.load(f)
    with open(log_path, encoding="utf-8") as f:
        log = json.load(f)
    validator = jsonschema.Draft4Validator(schema, format_checker=jsonschema.Draft4Validator.FORMAT_CHECKER)
    problems = [f"{list(e.absolute_path)}: {e.message}" for e in validator.iter_errors(log)]
    for run in log.get("runs") or []:
        rules = run.get("tool", {}).get("driver", {}).get("rules", [])
        for number, result in enumerate(run.get("results", [])):
            index = result.get("ruleIndex", -1)
            if not 0 <= index < len(rules) or rules[index].get("id") != result.get("ruleId"):
                problems.append(f"result {number}: ruleIndex {index} does not name rule {result.get('ruleId')}")
    for problem in problems:
        print(problem)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1], sys.argv[2]))
