// The MySQL/MariaDB fixture of the CLI tests: four databases (one with a
// hostile name, one the default map leaves out), every ON DELETE action that
// InnoDB keeps, a key across databases, a composite key, views, comments, a
// partitioned table, a MyISAM table (no foreign keys), a system-versioned
// table, a sequence (not drawn) and hostile names.
// "@P@" stands for a prefix that is new in every test run, "@ESC@" for the
// escape character (0x1b).
#ifndef NOLVA_TESTS_CLI_MYSQL_FIXTURE_H
#define NOLVA_TESTS_CLI_MYSQL_FIXTURE_H

namespace clitest {

inline constexpr const char *mysql_fixture_sql = R"sql(
CREATE DATABASE `@P@sales` CHARACTER SET utf8mb4;
CREATE DATABASE `@P@hr` CHARACTER SET utf8mb4;
CREATE DATABASE `@P@odd ``db'"]]>` CHARACTER SET utf8mb4;
CREATE DATABASE `@P@other`;

CREATE TABLE `@P@sales`.customers (
    id BIGINT PRIMARY KEY COMMENT 'the key',
    email VARCHAR(200) NOT NULL UNIQUE,
    region VARCHAR(10),
    note VARCHAR(40)
) ENGINE=InnoDB COMMENT='People who buy';

CREATE TABLE `@P@sales`.coupons (code VARCHAR(20) PRIMARY KEY) ENGINE=InnoDB;

CREATE TABLE `@P@sales`.orders (
    id BIGINT AUTO_INCREMENT PRIMARY KEY,
    customer_id BIGINT NOT NULL,
    coupon VARCHAR(20),
    amount DECIMAL(10,2) UNSIGNED,
    status ENUM('new','paid') NOT NULL DEFAULT 'new',
    CONSTRAINT orders_customer FOREIGN KEY (customer_id) REFERENCES customers (id) ON DELETE CASCADE,
    CONSTRAINT orders_coupon FOREIGN KEY (coupon) REFERENCES coupons (code) ON DELETE SET NULL
) ENGINE=InnoDB;

CREATE TABLE `@P@sales`.order_lines (
    order_id BIGINT,
    line_no INT,
    product VARCHAR(50),
    PRIMARY KEY (order_id, line_no),
    FOREIGN KEY (order_id) REFERENCES orders (id) ON DELETE CASCADE
) ENGINE=InnoDB;

CREATE TABLE `@P@sales`.line_notes (
    order_id BIGINT,
    line_no INT,
    note TEXT,
    FOREIGN KEY (order_id, line_no) REFERENCES order_lines (order_id, line_no) ON DELETE RESTRICT
) ENGINE=InnoDB;

CREATE TABLE `@P@sales`.events (
    id BIGINT,
    at DATE NOT NULL,
    kind VARCHAR(5),
    PRIMARY KEY (id, at)
) ENGINE=InnoDB COMMENT='Partitioned by year'
PARTITION BY RANGE (YEAR(at)) (
    PARTITION p2023 VALUES LESS THAN (2024),
    PARTITION p2024 VALUES LESS THAN (2025),
    PARTITION pmax VALUES LESS THAN MAXVALUE
);

CREATE SEQUENCE `@P@sales`.order_numbers;
CREATE TABLE `@P@sales`.legacy (id INT PRIMARY KEY, customers_id BIGINT) ENGINE=MyISAM COMMENT='No keys here';

CREATE VIEW `@P@sales`.big_orders AS SELECT id, amount FROM `@P@sales`.orders WHERE amount > 100;

CREATE TABLE `@P@hr`.departments (id INT PRIMARY KEY, name VARCHAR(50) NOT NULL) ENGINE=InnoDB;
CREATE TABLE `@P@hr`.employees (
    id INT PRIMARY KEY,
    department_id INT,
    manager_id INT,
    customer_id BIGINT,
    FOREIGN KEY (department_id) REFERENCES departments (id) ON DELETE SET NULL,
    FOREIGN KEY (manager_id) REFERENCES employees (id) ON DELETE RESTRICT,
    FOREIGN KEY (customer_id) REFERENCES `@P@sales`.customers (id) ON DELETE NO ACTION
) ENGINE=InnoDB;
CREATE TABLE `@P@hr`.salaries (
    employee_id INT NOT NULL,
    amount DECIMAL(10,2),
    FOREIGN KEY (employee_id) REFERENCES employees (id) ON DELETE CASCADE
) ENGINE=InnoDB WITH SYSTEM VERSIONING;
CREATE VIEW `@P@hr`.staff AS SELECT e.id, d.name FROM `@P@hr`.employees e JOIN `@P@hr`.departments d ON d.id = e.department_id;

CREATE TABLE `@P@odd ``db'"]]>`.`we'ird "tab``le" ]]>` (
    `id` INT PRIMARY KEY,
    `col ]]> "x" <y>` VARCHAR(10) COMMENT 'odd',
    `Grüße 表` TEXT
) ENGINE=InnoDB COMMENT='it''s </title>]]>';
CREATE TABLE `@P@odd ``db'"]]>`.`ctl	@ESC@tab` (
    id INT PRIMARY KEY,
    parent INT,
    FOREIGN KEY (parent) REFERENCES `we'ird "tab``le" ]]>` (id) ON DELETE CASCADE
) ENGINE=InnoDB;

CREATE TABLE `@P@other`.unseen (id INT PRIMARY KEY);

USE `@P@sales`;
INSERT INTO `@P@sales`.customers
    SELECT seq, CONCAT('c', seq, '@example.com'), IF(seq % 4 = 0, NULL, CONCAT('r', seq % 5)), NULL
    FROM seq_1_to_1000;
INSERT INTO `@P@sales`.events SELECT seq, DATE('2023-01-01') + INTERVAL (seq % 700) DAY, 'a' FROM seq_1_to_3000;
ANALYZE TABLE `@P@sales`.customers PERSISTENT FOR ALL;
ANALYZE TABLE `@P@sales`.events;
)sql";

}  // namespace clitest

#endif
