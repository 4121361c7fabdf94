-- The storefront: customers, the catalogue and orders. This file is the main
-- database of the example; billing, inventory and analytics are attached
-- files, drawn as schemas of their own.
PRAGMA foreign_keys = ON;

CREATE TABLE customers (
    id            INTEGER PRIMARY KEY,
    email         TEXT NOT NULL UNIQUE,
    full_name     TEXT NOT NULL,
    phone         TEXT,
    loyalty_tier  TEXT NOT NULL DEFAULT 'standard' CHECK (loyalty_tier IN ('standard', 'silver', 'gold')),
    referred_by   INTEGER REFERENCES customers(id) ON DELETE SET NULL,
    created_at    TEXT NOT NULL
);

CREATE TABLE addresses (
    id           INTEGER PRIMARY KEY,
    customer_id  INTEGER NOT NULL REFERENCES customers(id) ON DELETE CASCADE,
    kind         TEXT NOT NULL CHECK (kind IN ('billing', 'shipping')),
    line1        TEXT NOT NULL,
    line2        TEXT,
    city         TEXT NOT NULL,
    postal_code  TEXT NOT NULL,
    country      TEXT NOT NULL DEFAULT 'PT'
);
CREATE INDEX addresses_customer ON addresses(customer_id);

CREATE TABLE categories (
    id         INTEGER PRIMARY KEY,
    parent_id  INTEGER REFERENCES categories(id) ON DELETE RESTRICT,
    slug       TEXT NOT NULL UNIQUE,
    title      TEXT NOT NULL
);

CREATE TABLE brands (
    id       INTEGER PRIMARY KEY,
    name     TEXT NOT NULL UNIQUE,
    website  TEXT
);

CREATE TABLE products (
    id           INTEGER PRIMARY KEY,
    sku          TEXT NOT NULL UNIQUE,
    title        TEXT NOT NULL,
    brand_id     INTEGER DEFAULT 0 REFERENCES brands(id) ON DELETE SET DEFAULT,
    price_cents  INTEGER NOT NULL CHECK (price_cents >= 0),
    weight_g     INTEGER,
    active       INTEGER NOT NULL DEFAULT 1
);
CREATE INDEX products_brand ON products(brand_id);

CREATE TABLE product_categories (
    product_id   INTEGER NOT NULL REFERENCES products(id) ON DELETE CASCADE,
    category_id  INTEGER NOT NULL REFERENCES categories(id) ON DELETE CASCADE,
    PRIMARY KEY (product_id, category_id)
) WITHOUT ROWID;

CREATE TABLE product_images (
    id          INTEGER PRIMARY KEY,
    product_id  INTEGER NOT NULL REFERENCES products(id) ON DELETE CASCADE,
    url         TEXT NOT NULL,
    position    INTEGER NOT NULL DEFAULT 0
);

CREATE TABLE orders (
    id                   INTEGER PRIMARY KEY,
    customer_id          INTEGER NOT NULL REFERENCES customers(id) ON DELETE RESTRICT,
    shipping_address_id  INTEGER REFERENCES addresses(id) ON DELETE SET NULL,
    status               TEXT NOT NULL DEFAULT 'new',
    placed_at            TEXT NOT NULL,
    total_cents          INTEGER NOT NULL
);
CREATE INDEX orders_customer ON orders(customer_id);
CREATE INDEX orders_status ON orders(status);

CREATE TABLE order_items (
    order_id     INTEGER NOT NULL REFERENCES orders(id) ON DELETE CASCADE,
    line_no      INTEGER NOT NULL,
    product_id   INTEGER NOT NULL REFERENCES products(id) ON DELETE NO ACTION,
    quantity     INTEGER NOT NULL CHECK (quantity > 0),
    unit_cents   INTEGER NOT NULL,
    PRIMARY KEY (order_id, line_no)
);
CREATE INDEX order_items_product ON order_items(product_id);

CREATE TABLE carts (
    id           INTEGER PRIMARY KEY,
    customer_id  INTEGER REFERENCES customers(id) ON DELETE CASCADE,
    updated_at   TEXT NOT NULL
);

CREATE TABLE cart_items (
    cart_id     INTEGER NOT NULL REFERENCES carts(id) ON DELETE CASCADE,
    product_id  INTEGER NOT NULL REFERENCES products(id) ON DELETE CASCADE,
    quantity    INTEGER NOT NULL DEFAULT 1,
    PRIMARY KEY (cart_id, product_id)
);

CREATE TABLE reviews (
    id           INTEGER PRIMARY KEY,
    product_id   INTEGER NOT NULL REFERENCES products(id) ON DELETE CASCADE,
    customer_id  INTEGER REFERENCES customers(id) ON DELETE SET NULL,
    rating       INTEGER NOT NULL CHECK (rating BETWEEN 1 AND 5),
    body         TEXT
);
CREATE INDEX reviews_product ON reviews(product_id);

CREATE TABLE coupons (
    code         TEXT PRIMARY KEY,
    percent_off  INTEGER NOT NULL,
    valid_until  TEXT
);

CREATE TABLE order_coupons (
    order_id     INTEGER NOT NULL REFERENCES orders(id) ON DELETE CASCADE,
    coupon_code  TEXT NOT NULL REFERENCES coupons(code) ON DELETE RESTRICT,
    PRIMARY KEY (order_id, coupon_code)
);

CREATE TABLE wishlists (
    customer_id  INTEGER NOT NULL REFERENCES customers(id) ON DELETE CASCADE,
    product_id   INTEGER NOT NULL REFERENCES products(id) ON DELETE CASCADE,
    added_at     TEXT NOT NULL,
    PRIMARY KEY (customer_id, product_id)
);

-- Full-text search over the catalogue: a virtual table, drawn like a foreign table.
CREATE VIRTUAL TABLE product_search USING fts5(title, sku, content='products', content_rowid='id');

CREATE VIEW customer_order_totals AS
    SELECT c.id AS customer_id, c.full_name, count(o.id) AS orders, coalesce(sum(o.total_cents), 0) AS spent_cents
    FROM customers c LEFT JOIN orders o ON o.customer_id = c.id
    GROUP BY c.id;

CREATE VIEW product_ratings AS
    SELECT p.id AS product_id, p.title, avg(r.rating) AS average_rating, count(r.id) AS reviews
    FROM products p LEFT JOIN reviews r ON r.product_id = p.id
    GROUP BY p.id;

-- Data: deterministic, so every build draws the same map.
INSERT INTO brands (id, name, website)
    WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 40)
    SELECT i, 'Brand ' || i, CASE WHEN i % 3 THEN 'https://brand' || i || '.example' END FROM n;
INSERT INTO brands (id, name) VALUES (0, 'Unbranded');

INSERT INTO categories (id, parent_id, slug, title)
    WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 60)
    SELECT i, CASE WHEN i > 8 THEN 1 + i % 8 END, 'cat-' || i, 'Category ' || i FROM n;

INSERT INTO customers (id, email, full_name, phone, loyalty_tier, referred_by, created_at)
    WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2500)
    SELECT i, 'customer' || i || '@mail.example', 'Customer ' || i,
           CASE WHEN i % 4 THEN '+351 9' || (10000000 + i * 7919 % 9000000) END,
           CASE i % 10 WHEN 0 THEN 'gold' WHEN 1 THEN 'silver' WHEN 2 THEN 'silver' ELSE 'standard' END,
           CASE WHEN i > 10 AND i % 7 = 0 THEN i / 7 END,
           date('2021-01-01', '+' || (i % 1000) || ' days') FROM n;

INSERT INTO addresses (id, customer_id, kind, line1, line2, city, postal_code)
    WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 4000)
    SELECT i, 1 + (i * 37) % 2500, CASE WHEN i % 3 THEN 'shipping' ELSE 'billing' END,
           'Rua ' || i, CASE WHEN i % 5 = 0 THEN 'Apt ' || (i % 40) END,
           CASE i % 6 WHEN 0 THEN 'Lisboa' WHEN 1 THEN 'Porto' WHEN 2 THEN 'Braga' WHEN 3 THEN 'Faro' WHEN 4 THEN 'Coimbra' ELSE 'Aveiro' END,
           printf('%04d-%03d', 1000 + i % 8000, i % 1000) FROM n;

INSERT INTO products (id, sku, title, brand_id, price_cents, weight_g, active)
    WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 800)
    SELECT i, printf('SKU-%05d', i), 'Product ' || i, i % 41, 199 + (i * 7907) % 25000,
           CASE WHEN i % 9 THEN 50 + (i * 31) % 5000 END, i % 17 != 0 FROM n;

INSERT INTO product_categories (product_id, category_id)
    WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 800)
    SELECT i, 1 + i % 60 FROM n UNION SELECT i, 1 + (i * 13) % 60 FROM n;

INSERT INTO product_images (product_id, url, position)
    WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2000)
    SELECT 1 + i % 800, 'https://img.example/' || i || '.jpg', i / 800 FROM n;

INSERT INTO orders (id, customer_id, shipping_address_id, status, placed_at, total_cents)
    WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 9000)
    SELECT i, 1 + (i * 7) % 2500, CASE WHEN i % 11 THEN 1 + (i * 13) % 4000 END,
           CASE i % 9 WHEN 0 THEN 'cancelled' WHEN 1 THEN 'new' WHEN 2 THEN 'paid' ELSE 'shipped' END,
           datetime('2022-01-01', '+' || ((i * 53) % 700) || ' days'), 0 FROM n;

INSERT INTO order_items (order_id, line_no, product_id, quantity, unit_cents)
    WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 26999)
    SELECT 1 + i % 9000, 1 + i / 9000, 1 + (i * 31) % 800, 1 + i % 4, 199 + (i * 7907) % 25000 FROM n;
UPDATE orders SET total_cents = (SELECT sum(quantity * unit_cents) FROM order_items WHERE order_id = orders.id);

INSERT INTO carts (id, customer_id, updated_at)
    WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 600)
    SELECT i, CASE WHEN i % 5 THEN 1 + (i * 3) % 2500 END, datetime('2023-06-01', '+' || i || ' hours') FROM n;

INSERT INTO cart_items (cart_id, product_id, quantity)
    WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1500)
    SELECT 1 + i % 600, 1 + (i * 17) % 800, 1 + i % 3 FROM n;

INSERT INTO reviews (id, product_id, customer_id, rating, body)
    WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3000)
    SELECT i, 1 + (i * 11) % 800, CASE WHEN i % 6 THEN 1 + (i * 29) % 2500 END, 1 + (i * 7) % 5,
           CASE WHEN i % 3 THEN 'Review text ' || i END FROM n;

INSERT INTO coupons (code, percent_off, valid_until)
    WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 30)
    SELECT 'SAVE' || i, 5 + i % 20, CASE WHEN i % 2 THEN date('2024-01-01', '+' || i || ' days') END FROM n;

INSERT INTO order_coupons (order_id, coupon_code)
    WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 900)
    SELECT i * 10, 'SAVE' || (1 + i % 30) FROM n;

INSERT INTO wishlists (customer_id, product_id, added_at)
    WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1800)
    SELECT 1 + i % 2500, 1 + (i * 19) % 800, date('2023-01-01', '+' || (i % 365) || ' days') FROM n;

INSERT INTO product_search (rowid, title, sku) SELECT id, title, sku FROM products;
