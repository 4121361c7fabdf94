-- Billing: invoices and payments. Attached as schema "billing". SQLite keys
-- cannot cross database files, so order_id and customer_id point at the
-- storefront by name only (nolva map --infer-fks draws them).
CREATE TABLE billing.tax_rates (
    id        INTEGER PRIMARY KEY,
    country   TEXT NOT NULL,
    category  TEXT NOT NULL,
    percent   REAL NOT NULL,
    UNIQUE (country, category)
);

CREATE TABLE billing.payment_methods (
    id           INTEGER PRIMARY KEY,
    customer_id  INTEGER NOT NULL,
    brand        TEXT NOT NULL,
    last4        TEXT NOT NULL,
    expires      TEXT
);
CREATE INDEX billing.payment_methods_customer ON payment_methods(customer_id);

CREATE TABLE billing.invoices (
    id            INTEGER PRIMARY KEY,
    number        TEXT NOT NULL UNIQUE,
    order_id      INTEGER NOT NULL,
    customer_id   INTEGER NOT NULL,
    tax_rate_id   INTEGER REFERENCES tax_rates(id) ON DELETE SET NULL,
    issued_at     TEXT NOT NULL,
    due_at        TEXT,
    total_cents   INTEGER NOT NULL
);
CREATE INDEX billing.invoices_order ON invoices(order_id);

CREATE TABLE billing.invoice_lines (
    invoice_id   INTEGER NOT NULL REFERENCES invoices(id) ON DELETE CASCADE,
    line_no      INTEGER NOT NULL,
    description  TEXT NOT NULL,
    amount_cents INTEGER NOT NULL,
    PRIMARY KEY (invoice_id, line_no)
) WITHOUT ROWID;

CREATE TABLE billing.payments (
    id                 INTEGER PRIMARY KEY,
    invoice_id         INTEGER NOT NULL REFERENCES invoices(id) ON DELETE RESTRICT,
    payment_method_id  INTEGER REFERENCES payment_methods(id) ON DELETE SET NULL,
    amount_cents       INTEGER NOT NULL,
    paid_at            TEXT NOT NULL,
    provider_ref       TEXT UNIQUE
);
CREATE INDEX billing.payments_invoice ON payments(invoice_id);

CREATE TABLE billing.refunds (
    id            INTEGER PRIMARY KEY,
    payment_id    INTEGER NOT NULL REFERENCES payments(id) ON DELETE CASCADE,
    amount_cents  INTEGER NOT NULL,
    reason        TEXT
);

CREATE TABLE billing.credit_notes (
    id           INTEGER PRIMARY KEY,
    invoice_id   INTEGER NOT NULL REFERENCES invoices(id) ON DELETE NO ACTION,
    refund_id    INTEGER REFERENCES refunds(id) ON DELETE SET NULL,
    issued_at    TEXT NOT NULL
);

CREATE TABLE billing.dunning_notices (
    id          INTEGER PRIMARY KEY,
    invoice_id  INTEGER NOT NULL REFERENCES invoices(id) ON DELETE CASCADE,
    level       INTEGER NOT NULL DEFAULT 1,
    sent_at     TEXT
);

CREATE VIEW billing.open_invoices AS
    SELECT i.id, i.number, i.total_cents - coalesce(sum(p.amount_cents), 0) AS open_cents
    FROM invoices i LEFT JOIN payments p ON p.invoice_id = i.id
    GROUP BY i.id HAVING open_cents > 0;

INSERT INTO billing.tax_rates (id, country, category, percent)
    VALUES (1, 'PT', 'standard', 23), (2, 'PT', 'reduced', 6), (3, 'PT', 'intermediate', 13),
           (4, 'ES', 'standard', 21), (5, 'ES', 'reduced', 10), (6, 'FR', 'standard', 20);

INSERT INTO billing.payment_methods (id, customer_id, brand, last4, expires)
    WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3000)
    SELECT i, 1 + (i * 7) % 2500, CASE i % 3 WHEN 0 THEN 'visa' WHEN 1 THEN 'mastercard' ELSE 'amex' END,
           printf('%04d', (i * 7919) % 10000), CASE WHEN i % 8 THEN printf('%02d/%02d', 1 + i % 12, 25 + i % 5) END FROM n;

INSERT INTO billing.invoices (id, number, order_id, customer_id, tax_rate_id, issued_at, due_at, total_cents)
    SELECT o.id, printf('INV-%06d', o.id), o.id, o.customer_id, CASE WHEN o.id % 13 THEN 1 + o.id % 6 END,
           o.placed_at, CASE WHEN o.id % 4 THEN date(o.placed_at, '+30 days') END, o.total_cents
    FROM main.orders o WHERE o.status != 'cancelled';

INSERT INTO billing.invoice_lines (invoice_id, line_no, description, amount_cents)
    SELECT i.order_id, oi.line_no, 'Product ' || oi.product_id, oi.quantity * oi.unit_cents
    FROM billing.invoices i JOIN main.order_items oi ON oi.order_id = i.order_id;

INSERT INTO billing.payments (id, invoice_id, payment_method_id, amount_cents, paid_at, provider_ref)
    SELECT i.id, i.id, CASE WHEN i.id % 10 THEN 1 + i.id % 3000 END, i.total_cents,
           datetime(i.issued_at, '+2 days'), 'pay_' || hex(i.id * 7919)
    FROM billing.invoices i WHERE i.id % 7 != 0;

INSERT INTO billing.refunds (id, payment_id, amount_cents, reason)
    SELECT p.id / 19, p.id, p.amount_cents / 2, CASE WHEN p.id % 2 THEN 'damaged' END
    FROM billing.payments p WHERE p.id % 19 = 0;

INSERT INTO billing.credit_notes (invoice_id, refund_id, issued_at)
    SELECT p.invoice_id, r.id, datetime(p.paid_at, '+10 days')
    FROM billing.refunds r JOIN billing.payments p ON p.id = r.payment_id;

INSERT INTO billing.dunning_notices (invoice_id, level, sent_at)
    SELECT i.id, 1 + i.id % 3, CASE WHEN i.id % 2 THEN datetime(i.issued_at, '+40 days') END
    FROM billing.invoices i WHERE i.id % 7 = 0;
