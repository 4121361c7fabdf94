// The PostgreSQL fixture database of the CLI tests: several schemas, every
// relation kind, a partitioned table with sub-partitions, comments, every ON
// DELETE action and analysed statistics.
#ifndef NOLVA_TESTS_CLI_PG_FIXTURE_H
#define NOLVA_TESTS_CLI_PG_FIXTURE_H

namespace clitest {

inline constexpr const char *pg_fixture_sql = R"sql(
CREATE SCHEMA sales;
CREATE SCHEMA hr;
CREATE SCHEMA "odd schema";

CREATE TABLE sales.customers (
    id bigint PRIMARY KEY,
    email text NOT NULL UNIQUE,
    region text,
    note varchar(40)
);
COMMENT ON TABLE sales.customers IS 'People who buy';

CREATE TABLE sales.coupons (code text PRIMARY KEY);

CREATE TABLE sales.orders (
    id bigserial PRIMARY KEY,
    customer_id bigint NOT NULL REFERENCES sales.customers (id) ON DELETE CASCADE,
    coupon text REFERENCES sales.coupons (code) ON DELETE SET NULL,
    amount numeric(10, 2),
    placed_at timestamp with time zone NOT NULL DEFAULT now()
);
CREATE INDEX orders_customer ON sales.orders (customer_id);

CREATE TABLE sales.order_lines (
    order_id bigint REFERENCES sales.orders ON DELETE CASCADE,
    line_no integer,
    product text,
    PRIMARY KEY (order_id, line_no)
);

CREATE TABLE sales.line_notes (
    order_id bigint,
    line_no integer,
    note text,
    FOREIGN KEY (order_id, line_no) REFERENCES sales.order_lines ON DELETE CASCADE
);

CREATE TABLE sales.events (
    id bigint,
    at date NOT NULL,
    customer_id bigint REFERENCES sales.customers ON DELETE CASCADE,
    kind text NOT NULL,
    PRIMARY KEY (id, at, kind)
) PARTITION BY RANGE (at);
COMMENT ON TABLE sales.events IS 'Partitioned by year';
CREATE TABLE sales.events_2023 PARTITION OF sales.events FOR VALUES FROM ('2023-01-01') TO ('2024-01-01');
CREATE TABLE sales.events_2024 PARTITION OF sales.events
    FOR VALUES FROM ('2024-01-01') TO ('2025-01-01') PARTITION BY LIST (kind);
CREATE TABLE sales.events_2024_a PARTITION OF sales.events_2024 FOR VALUES IN ('a');
CREATE TABLE sales.events_2024_other PARTITION OF sales.events_2024 DEFAULT;

CREATE TABLE sales.event_tags (
    event_id bigint,
    event_at date,
    event_kind text,
    tag text,
    FOREIGN KEY (event_id, event_at, event_kind) REFERENCES sales.events ON DELETE CASCADE
);

CREATE VIEW sales.big_orders AS SELECT id, amount FROM sales.orders WHERE amount > 100;
COMMENT ON VIEW sales.big_orders IS 'Orders over 100';
CREATE MATERIALIZED VIEW sales.order_totals AS
    SELECT customer_id, sum(amount) AS total FROM sales.orders GROUP BY customer_id WITH NO DATA;

CREATE TABLE hr.departments (id integer PRIMARY KEY, name text NOT NULL);
INSERT INTO hr.departments VALUES (0, 'unassigned');
CREATE TABLE hr.employees (
    id integer PRIMARY KEY,
    department_id integer DEFAULT 0 REFERENCES hr.departments ON DELETE SET DEFAULT,
    manager_id integer REFERENCES hr.employees (id) ON DELETE RESTRICT,
    customer_id bigint REFERENCES sales.customers ON DELETE NO ACTION
);
CREATE TABLE hr.reviews (
    id integer PRIMARY KEY,
    employee_id integer NOT NULL REFERENCES hr.employees ON DELETE RESTRICT,
    written_by integer
);

CREATE FOREIGN DATA WRAPPER nolva_test_wrapper;
CREATE SERVER nolva_test_server FOREIGN DATA WRAPPER nolva_test_wrapper;
CREATE FOREIGN TABLE hr.remote_staff (id integer, name text) SERVER nolva_test_server;
COMMENT ON FOREIGN TABLE hr.remote_staff IS 'Lives elsewhere';

CREATE TABLE "odd schema"."Odd ""Table""" (id integer PRIMARY KEY, "weird col" text);

INSERT INTO sales.customers
    SELECT g, 'c' || g || '@example.com', CASE WHEN g % 4 = 0 THEN NULL ELSE 'r' || (g % 5) END, NULL
    FROM generate_series(1, 1000) g;
INSERT INTO sales.orders (customer_id, amount) SELECT 1 + g % 1000, g % 300 FROM generate_series(1, 5000) g;
INSERT INTO sales.events
    SELECT g, date '2023-01-01' + (g % 700), 1 + g % 1000, CASE WHEN g % 3 = 0 THEN 'a' ELSE 'b' END
    FROM generate_series(1, 3000) g;
REFRESH MATERIALIZED VIEW sales.order_totals;
ANALYZE;

CREATE TABLE hr.unanalysed (x integer);
)sql";

}  // namespace clitest

#endif
