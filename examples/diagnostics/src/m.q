// m.q: the source behind the diagnostics example of the README.

fn main() {
    // a small program
    let total = 0;
    let count = 3;
    for i in 0..count {
        total += i;
    }
    print(total);

    let x = 1
}
