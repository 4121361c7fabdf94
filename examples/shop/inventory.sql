-- Inventory: warehouses, stock and purchasing. Attached as schema "inventory".
CREATE TABLE inventory.warehouses (
    id       INTEGER PRIMARY KEY,
    code     TEXT NOT NULL UNIQUE,
    city     TEXT NOT NULL,
    capacity INTEGER
);

CREATE TABLE inventory.suppliers (
    id          INTEGER PRIMARY KEY,
    name        TEXT NOT NULL,
    country     TEXT NOT NULL,
    lead_days   INTEGER NOT NULL DEFAULT 14
);

CREATE TABLE inventory.stock_levels (
    warehouse_id  INTEGER NOT NULL REFERENCES warehouses(id) ON DELETE CASCADE,
    product_id    INTEGER NOT NULL,
    on_hand       INTEGER NOT NULL DEFAULT 0,
    reserved      INTEGER NOT NULL DEFAULT 0,
    PRIMARY KEY (warehouse_id, product_id)
) WITHOUT ROWID;

CREATE TABLE inventory.purchase_orders (
    id           INTEGER PRIMARY KEY,
    supplier_id  INTEGER NOT NULL REFERENCES suppliers(id) ON DELETE RESTRICT,
    warehouse_id INTEGER NOT NULL REFERENCES warehouses(id) ON DELETE RESTRICT,
    ordered_at   TEXT NOT NULL,
    received_at  TEXT
);

CREATE TABLE inventory.purchase_order_lines (
    purchase_order_id  INTEGER NOT NULL REFERENCES purchase_orders(id) ON DELETE CASCADE,
    product_id         INTEGER NOT NULL,
    quantity           INTEGER NOT NULL,
    cost_cents         INTEGER NOT NULL,
    PRIMARY KEY (purchase_order_id, product_id)
);

CREATE TABLE inventory.carriers (
    id     INTEGER PRIMARY KEY,
    name   TEXT NOT NULL UNIQUE,
    phone  TEXT
);

CREATE TABLE inventory.shipments (
    id            INTEGER PRIMARY KEY,
    order_id      INTEGER NOT NULL,
    warehouse_id  INTEGER NOT NULL REFERENCES warehouses(id) ON DELETE NO ACTION,
    carrier_id    INTEGER REFERENCES carriers(id) ON DELETE SET NULL,
    tracking_no   TEXT,
    shipped_at    TEXT
);
CREATE INDEX inventory.shipments_order ON shipments(order_id);

CREATE TABLE inventory.shipment_items (
    shipment_id  INTEGER NOT NULL REFERENCES shipments(id) ON DELETE CASCADE,
    product_id   INTEGER NOT NULL,
    quantity     INTEGER NOT NULL,
    PRIMARY KEY (shipment_id, product_id)
);

CREATE TABLE inventory.stock_movements (
    id            INTEGER PRIMARY KEY,
    warehouse_id  INTEGER NOT NULL REFERENCES warehouses(id) ON DELETE CASCADE,
    product_id    INTEGER NOT NULL,
    delta         INTEGER NOT NULL,
    reason        TEXT NOT NULL,
    moved_at      TEXT NOT NULL
);

CREATE VIEW inventory.low_stock AS
    SELECT warehouse_id, product_id, on_hand - reserved AS available
    FROM stock_levels WHERE on_hand - reserved < 5;

INSERT INTO inventory.warehouses (id, code, city, capacity)
    VALUES (1, 'LIS1', 'Lisboa', 50000), (2, 'OPO1', 'Porto', 30000), (3, 'MAD1', 'Madrid', NULL);

INSERT INTO inventory.suppliers (id, name, country, lead_days)
    WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 25)
    SELECT i, 'Supplier ' || i, CASE i % 3 WHEN 0 THEN 'PT' WHEN 1 THEN 'ES' ELSE 'CN' END, 7 + i % 30 FROM n;

INSERT INTO inventory.stock_levels (warehouse_id, product_id, on_hand, reserved)
    SELECT w.id, p.id, (p.id * 37 + w.id * 11) % 200, (p.id + w.id) % 7
    FROM inventory.warehouses w, main.products p;

INSERT INTO inventory.purchase_orders (id, supplier_id, warehouse_id, ordered_at, received_at)
    WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 400)
    SELECT i, 1 + i % 25, 1 + i % 3, date('2022-01-01', '+' || i || ' days'),
           CASE WHEN i % 6 THEN date('2022-01-15', '+' || i || ' days') END FROM n;

INSERT INTO inventory.purchase_order_lines (purchase_order_id, product_id, quantity, cost_cents)
    WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2400)
    SELECT 1 + i % 400, 1 + (i * 7 + i / 400) % 800, 10 + i % 90, 100 + (i * 131) % 9000 FROM n;

INSERT INTO inventory.carriers (id, name, phone)
    VALUES (1, 'CTT', '+351 707 262 626'), (2, 'DHL', NULL), (3, 'UPS', NULL), (4, 'Seur', '+34 902 10 10 10');

INSERT INTO inventory.shipments (id, order_id, warehouse_id, carrier_id, tracking_no, shipped_at)
    SELECT o.id, o.id, 1 + o.id % 3, CASE WHEN o.id % 15 THEN 1 + o.id % 4 END,
           CASE WHEN o.id % 5 THEN 'TRK' || o.id END, datetime(o.placed_at, '+1 day')
    FROM main.orders o WHERE o.status = 'shipped';

INSERT INTO inventory.shipment_items (shipment_id, product_id, quantity)
    SELECT s.id, oi.product_id, sum(oi.quantity)
    FROM inventory.shipments s JOIN main.order_items oi ON oi.order_id = s.order_id
    GROUP BY s.id, oi.product_id;

INSERT INTO inventory.stock_movements (warehouse_id, product_id, delta, reason, moved_at)
    WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 12000)
    SELECT 1 + i % 3, 1 + (i * 13) % 800, CASE WHEN i % 4 THEN -(1 + i % 5) ELSE 20 + i % 50 END,
           CASE WHEN i % 4 THEN 'sale' ELSE 'restock' END, datetime('2022-01-01', '+' || i || ' hours') FROM n;
